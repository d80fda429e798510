#include "media/CPalySampleGrabberCB.h"

#include "media/Player.h"

HRESULT CPalySampleGrabberCB::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_ISampleGrabberCB) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CPalySampleGrabberCB::SampleCB(double, IMediaSample*) {
    return S_OK;
}

HRESULT CPalySampleGrabberCB::BufferCB(double sampleTime, BYTE* buffer, long length) {
    if (!buffer)
        return E_POINTER;
    // A frame whose type cannot be read is dropped; the graph goes on either way.
    PlayerDeliverFrame(buffer, length, sampleTime);
    return S_OK;
}
