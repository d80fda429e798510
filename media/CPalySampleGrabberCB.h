#pragma once
// CPalySampleGrabberCB: the player's Sample Grabber callback. Every video frame of the playback
// graph arrives here on the streaming thread and goes on to the playback engine through the
// player's functions. A member of the graph object, not reference counted.

#include <windows.h>

#include <dshow.h>

#include <qedit.h>

class CPalySampleGrabberCB : public ISampleGrabberCB {
public:
    CPalySampleGrabberCB() = default;
    virtual ~CPalySampleGrabberCB() = default;
    CPalySampleGrabberCB(const CPalySampleGrabberCB&) = delete;
    CPalySampleGrabberCB& operator=(const CPalySampleGrabberCB&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE* buffer, long length) override;
};
