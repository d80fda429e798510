/*
 * Stamps frame buffers with the system clock's time, where it can be had, and passes them with the
 * last recorded media type to the camera callback. SetMediaType and SetCamCallback belong before
 * the first frame: until then the type is RGB32 video and frames are dropped with S_OK. BufferCB
 * copies the shared members under m_lock and calls out after leaving it.
 */
#include "media/CSampleGrabberCB.h"

#include "media/VideoFormatBlock.h"

CSampleGrabberCB::CSampleGrabberCB() : m_majorType(MEDIATYPE_Video), m_subtype(MEDIASUBTYPE_RGB32) {
    m_clock = CreateClock();
}

ComPointer<IReferenceClock> CSampleGrabberCB::CreateClock() {
    ComPointer<IReferenceClock> clock;
    CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                     reinterpret_cast<void**>(clock.ReleaseAndGetAddressOf()));
    return clock;
}

HRESULT CSampleGrabberCB::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_ISampleGrabberCB) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Frames are taken through BufferCB, so the grabber must be set to call that method.
HRESULT CSampleGrabberCB::SampleCB(double, IMediaSample*) {
    return E_NOTIMPL;
}

HRESULT CSampleGrabberCB::BufferCB(double sampleTime, BYTE* buffer, long length) {
    LONGLONG stamp = static_cast<LONGLONG>(sampleTime);
    ComPointer<ICoravelCamCallback> callback;
    GUID majorType;
    GUID subtype;
    ComPointer<IReferenceClock> clock;
    {
        CritSecGuard guard(m_lock);
        if (!m_clock)
            m_clock = CreateClock();
        clock = m_clock;
        // The copy holds its own reference, so ClearCamCallback cannot destroy the callback during
        // the call below.
        callback = m_callback;
        majorType = m_majorType;
        subtype = m_subtype;
    }
    if (clock) {
        REFERENCE_TIME now = 0;
        if (SUCCEEDED(clock->GetTime(&now)))
            stamp = now;
    }
    if (!buffer)
        return E_POINTER;
    if (!callback)
        return S_OK;
    return callback->OnSample(buffer, length, majorType, subtype, static_cast<double>(stamp));
}

HRESULT CSampleGrabberCB::SetMediaType(AM_MEDIA_TYPE type) {
    {
        CritSecGuard guard(m_lock);
        m_majorType = type.majortype;
        m_subtype = type.subtype;
    }
    // The parameter copies the struct but not the format block it points to, so the caller must
    // not use or free that block afterwards.
    FreeMediaType(type);
    return S_OK;
}

HRESULT CSampleGrabberCB::SetCamCallback(ICoravelCamCallback* callback) {
    if (!callback)
        return E_POINTER;
    // Declared before the guard because locals are destroyed in reverse order.
    ComPointer<ICoravelCamCallback> old;
    CritSecGuard guard(m_lock);
    old = m_callback; // released after the lock is left
    m_callback = callback;
    return S_OK;
}

// Call it with the graph stopped: a BufferCB already past its copy can still deliver a frame to
// the old callback.
void CSampleGrabberCB::ClearCamCallback() {
    ComPointer<ICoravelCamCallback> old;
    CritSecGuard guard(m_lock);
    old = m_callback; // released after the lock is left
    m_callback = nullptr;
}
