/*
 * Connects to a downstream IMemInputPin, settles which allocator supplies the buffers, and passes
 * samples and stream control down. CheckConnect stores the peer's IMemInputPin, CompleteConnect
 * uses it to choose the allocator, and BreakConnect drops both. Active commits the allocator,
 * which must happen before GetDeliveryBuffer can return a buffer, and Inactive decommits it.
 * Samples travel through m_pInputPin, while end of stream, flushes and new segments go through the
 * peer's IPin in m_Connected.
 */
#include "platform/BaseOutputPin.h"

CBaseOutputPin::CBaseOutputPin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               const wchar_t* pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() = default;

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    // A peer without IMemInputPin fails here, which ends the attempt. The interface is held before
    // the connection is final, so CBasePin calls BreakConnect on later failures to release it.
    return pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(m_pInputPin.ReleaseAndGetAddressOf()));
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    return DecideAllocator(m_pInputPin, m_pAllocator.ReleaseAndGetAddressOf());
}

HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator = nullptr;
    }
    m_pInputPin = nullptr;
    return S_OK;
}

// Makes up to two attempts. If the downstream allocator is missing, or sizing or announcing it
// fails, it is released and a system one is tried. On failure *allocator is null, so the caller
// has nothing to release.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    if (!pin || !allocator)
        return E_POINTER;
    *allocator = nullptr;
    ALLOCATOR_PROPERTIES wanted = {};
    pin->GetAllocatorRequirements(&wanted); // a hint only; E_NOTIMPL is common

    // The downstream pin's allocator first, then the system memory allocator of our own.
    HRESULT hr = pin->GetAllocator(allocator);
    if (SUCCEEDED(hr) && *allocator) {
        // A fresh copy for each attempt, because DecideBufferSize gets a pointer and may alter the
        // request; the second attempt must start from the peer's original hint.
        ALLOCATOR_PROPERTIES request = wanted;
        hr = DecideBufferSize(*allocator, &request);
        // The allocator is announced to the peer only after its buffers have been sized.
        if (SUCCEEDED(hr))
            hr = pin->NotifyAllocator(*allocator, FALSE);
        if (SUCCEEDED(hr))
            return hr;
        (*allocator)->Release();
        *allocator = nullptr;
    }
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          reinterpret_cast<void**>(allocator));
    if (FAILED(hr))
        return hr;
    ALLOCATOR_PROPERTIES request = wanted;
    hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr))
        hr = pin->NotifyAllocator(*allocator, FALSE);
    if (FAILED(hr)) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return hr;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    IMemAllocator* allocator = m_pAllocator;
    if (!allocator)
        return VFW_E_NO_ALLOCATOR;
    // May wait until a buffer is free; the Decommit in Inactive ends that wait with an error.
    return allocator->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    IMemInputPin* pin = m_pInputPin;
    if (!pin)
        return VFW_E_NOT_CONNECTED;
    // The peer's answer is passed back unchanged. A CBaseInputPin returns S_FALSE while flushing,
    // so callers should go on only after S_OK.
    return pin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    IPin* pin = m_Connected;
    if (!pin)
        return VFW_E_NOT_CONNECTED;
    return pin->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    IPin* pin = m_Connected;
    if (!pin)
        return VFW_E_NOT_CONNECTED;
    return pin->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    IPin* pin = m_Connected;
    if (!pin)
        return VFW_E_NOT_CONNECTED;
    return pin->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    IPin* pin = m_Connected;
    if (!pin)
        return VFW_E_NOT_CONNECTED;
    return pin->NewSegment(start, stop, rate);
}

// An error here makes CBaseFilter::Pause fail, so a connected pin without an allocator keeps the
// filter from starting.
HRESULT CBaseOutputPin::Active() {
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    // The allocator is kept, so the next Active can commit it again without reconnecting.
    return m_pAllocator->Decommit();
}
