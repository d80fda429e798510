#pragma once
// CSampleGrabberCB: receives every decoded frame from the Sample Grabber or the renderer
// plug-in on the graph's streaming thread and hands it to the camera callback. A member of the
// capture device, not reference counted.

#include <windows.h>

#include <dshow.h>

#include <qedit.h>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "media/ICoravelCamCallback.h"

class CSampleGrabberCB : public ISampleGrabberCB {
public:
    CSampleGrabberCB();
    virtual ~CSampleGrabberCB() = default;
    CSampleGrabberCB(const CSampleGrabberCB&) = delete;
    CSampleGrabberCB& operator=(const CSampleGrabberCB&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE* buffer, long length) override;

    // Records the major type and subtype of `type` and frees the copy's format block.
    HRESULT SetMediaType(AM_MEDIA_TYPE type);
    HRESULT SetCamCallback(ICoravelCamCallback* callback);
    // Lets the camera callback go (the graph has stopped).
    void ClearCamCallback();

private:
    ComPointer<IReferenceClock> CreateClock();

    CCritSec m_lock;                            // guards the members below against the streaming thread
    GUID m_majorType;                           // guarded by m_lock
    GUID m_subtype;                             // guarded by m_lock
    ComPointer<ICoravelCamCallback> m_callback; // guarded by m_lock
    ComPointer<IReferenceClock> m_clock;        // guarded by m_lock
};
