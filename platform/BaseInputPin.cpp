/*
 * Receives samples from an upstream pin and decides whether each may pass. Receive first asks
 * CheckStreaming, which looks at the connection, the filter state and two flags, and then handles
 * a media type attached to the sample. A refused type sets m_bRunTimeError, which blocks later
 * samples until EndFlush or Inactive clears it. The allocator is either created on request in
 * GetAllocator or set by upstream in NotifyAllocator, and it is kept until BreakConnect.
 */
#include "platform/BaseInputPin.h"

#include "platform/BaseFilter.h"

CBaseInputPin::CBaseInputPin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             const wchar_t* pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() = default;

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IMemInputPin))
        return GetInterface(static_cast<IMemInputPin*>(this), out);
    return CBasePin::NonDelegatingQueryInterface(iid, out);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator)
        return E_POINTER;
    *allocator = nullptr;
    CritSecGuard guard(m_pLock);
    // Created on the first request and kept, so repeated calls return the same allocator until
    // NotifyAllocator replaces it or BreakConnect drops it.
    if (!m_pAllocator) {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                      reinterpret_cast<void**>(m_pAllocator.ReleaseAndGetAddressOf()));
        if (FAILED(hr))
            return hr;
    }
    return CopyToOut(allocator, m_pAllocator);
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (!allocator)
        return E_POINTER;
    CritSecGuard guard(m_pLock);
    m_pAllocator = allocator;
    m_bReadOnly = readOnly != FALSE;
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    // CBaseOutputPin::DecideAllocator ignores this result and carries on with zeroed requirements.
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    // Tested before the error flag, so a flushing pin answers S_FALSE even after a failed sample.
    // S_FALSE passes SUCCEEDED, so callers must compare with S_OK.
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;

    // A sample may carry a new media type; it must be one we accept.
    AM_MEDIA_TYPE* changed = nullptr;
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        CMediaType type;
        hr = type.Set(*changed);
        // The pin now has its own copy, so the sample's block is freed whether or not the copy
        // succeeded.
        DeleteMediaType(changed);
        if (FAILED(hr))
            return hr;
        // Taken only for a type change; a sample without one passes through here without the lock.
        CritSecGuard guard(m_pLock);
        if (CheckMediaType(&type) != S_OK) {
            m_bRunTimeError = true;
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
        hr = SetMediaType(&type);
        if (FAILED(hr)) {
            m_bRunTimeError = true;
            return hr;
        }
    }
    return S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
    if (!samples || !processed)
        return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    // Stops at the first sample that is not accepted. With count 5 and S_FALSE for the third
    // sample, *processed is 2 and the result is S_FALSE. A count of 0 gives S_OK.
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK)
            break;
        ++*processed;
    }
    return hr;
}

HRESULT CBaseInputPin::ReceiveCanBlock() {
    // S_OK means that Receive may block; S_FALSE would promise that it does not.
    return S_OK;
}

HRESULT CBaseInputPin::BeginFlush() {
    CritSecGuard guard(m_pLock);
    m_bFlushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
    CritSecGuard guard(m_pLock);
    m_bFlushing = false;
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        // Decommitted before the reference goes, since upstream may hold its own reference to the
        // same allocator.
        m_pAllocator->Decommit();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    m_bRunTimeError = false;
    m_bFlushing = false;
    // Decommitting wakes an upstream thread that waits in GetBuffer.
    return m_pAllocator ? m_pAllocator->Decommit() : S_OK;
}
