/*
 * Negotiates and holds one pin's connection. Connect runs on the side that starts it:
 * AgreeMediaType picks candidate types, TryMediaTypes walks an enumerator, and AttemptConnection
 * tries one type with the peer. The peer answers in ReceiveConnection, which makes the same checks
 * on its own side. Both use the hooks CheckConnect, CheckMediaType, SetMediaType and
 * CompleteConnect in that order, with BreakConnect to undo them. Connections change only under
 * m_pLock and while the filter is stopped.
 */
#include "platform/BasePin.h"

#include <cstring>
#include <new>

#include "platform/BaseFilter.h"
#include "platform/EnumMediaTypes.h"

// The pin is not aggregated: its outer unknown is null. The result argument is never written, so
// callers must initialise it themselves.
CBasePin::CBasePin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT*, const wchar_t* pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr), m_pFilter(filter), m_pLock(lock), m_pName(pinName ? pinName : L""),
      m_dir(direction) {}

CBasePin::~CBasePin() = default;

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IPin))
        return GetInterface(static_cast<IPin*>(this), out);
    if (IsEqualIID(iid, IID_IQualityControl))
        return GetInterface(static_cast<IQualityControl*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// A pin holds its filter alive, and the filter deletes its pins.
ULONG CBasePin::NonDelegatingAddRef() {
    // A reference to one pin therefore keeps the whole filter and its other pins alive.
    return m_pFilter->AddRef();
}
ULONG CBasePin::NonDelegatingRelease() {
    return m_pFilter->Release();
}

bool CBasePin::IsStopped() const {
    return m_pFilter->IsStopped();
}

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (!receivePin)
        return E_POINTER;
    CritSecGuard guard(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    CMediaType wanted;
    if (type) {
        HRESULT hr = wanted.Set(*type);
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = AgreeMediaType(receivePin, type ? &wanted : nullptr);
    // After a failed attempt m_Connected is already null, so this only resets the media type.
    if (FAILED(hr))
        DropConnection();
    return hr;
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
    // A complete type gets a single attempt, with no enumeration; a partial one serves as a filter
    // on the enumerated types.
    if (type && !type->IsPartiallySpecified())
        return AttemptConnection(receivePin, type);

    // The receiver's types first, then our own.
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; ++pass) {
        ComPointer<IEnumMediaTypes> types;
        HRESULT hr = pass == 0 ? receivePin->EnumMediaTypes(types.ReleaseAndGetAddressOf())
                               : EnumMediaTypes(types.ReleaseAndGetAddressOf());
        // A side that cannot enumerate is skipped, not treated as a failed connection.
        if (FAILED(hr) || !types)
            continue;
        hr = TryMediaTypes(receivePin, type, types);
        if (SUCCEEDED(hr))
            return hr;
        // Keep the most telling failure: a type that was tried beats "no types at all".
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
            last = hr;
    }
    // If the receiver's types end in VFW_E_TYPE_NOT_ACCEPTED and our own list is empty, the result
    // is VFW_E_TYPE_NOT_ACCEPTED.
    return last;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        if (types->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next)
            break;
        CMediaType candidate;
        HRESULT hr = candidate.Set(*next);
        // Next hands over ownership of the block, so it is freed as soon as the copy has been
        // tried, before any exit from the loop.
        DeleteMediaType(next);
        if (FAILED(hr))
            return hr;
        // A type that does not match leaves `last` alone, so a list with no match still reports
        // VFW_E_NO_ACCEPTABLE_TYPES.
        if (partial && !candidate.MatchesPartial(partial))
            continue;
        hr = AttemptConnection(receivePin, &candidate);
        if (SUCCEEDED(hr))
            return hr;
        last = hr;
    }
    return last;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        // Called directly because m_Connected is not set yet and DropConnection would skip the
        // hook. It releases what CheckConnect may have taken, such as the output pin's
        // IMemInputPin.
        BreakConnect();
        return hr;
    }
    if (CheckMediaType(type) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Set before the remaining steps, so that from here on DropConnection undoes everything,
    // BreakConnect included.
    m_Connected = receivePin;
    hr = SetMediaType(type);
    if (SUCCEEDED(hr)) {
        hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), type);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(receivePin);
            if (SUCCEEDED(hr))
                return hr;
            // The receiver has already accepted. Left connected, it would answer the next
            // candidate type with VFW_E_ALREADY_CONNECTED.
            receivePin->Disconnect();
        }
    }
    DropConnection();
    return hr;
}

void CBasePin::DropConnection() {
    if (m_Connected) {
        // The hook runs while m_Connected is still set, so an override can still reach the peer.
        BreakConnect();
        m_Connected = nullptr;
    }
    m_mt.InitMediaType();
}

// The receiving half of AttemptConnection, called by the connecting pin. It only accepts or
// refuses the offered type and proposes no other; any failure leaves this pin unconnected.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type)
        return E_POINTER;
    CritSecGuard guard(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType offered;
    hr = offered.Set(*type);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    if (CheckMediaType(&offered) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // From here on a failure goes through DropConnection; the earlier exits call BreakConnect
    // themselves because m_Connected was still null.
    m_Connected = connector;
    hr = SetMediaType(&offered);
    if (SUCCEEDED(hr))
        hr = CompleteConnect(connector);
    if (FAILED(hr))
        DropConnection();
    return hr;
}

// Ends this side only; the peer is not told and needs its own Disconnect. S_FALSE means there was
// nothing to disconnect.
HRESULT CBasePin::Disconnect() {
    CritSecGuard guard(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!m_Connected)
        return S_FALSE;
    DropConnection();
    return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
    if (!pin)
        return E_POINTER;
    CritSecGuard guard(m_pLock);
    *pin = SafeAddRef(m_Connected.Get());
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    CritSecGuard guard(m_pLock);
    if (!m_Connected) {
        // Zeroed so that the caller finds no stray format pointer in the structure after a
        // failure.
        std::memset(type, 0, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info)
        return E_POINTER;
    info->pFilter = static_cast<IBaseFilter*>(m_pFilter);
    // The caller owns this reference and must release pFilter.
    info->pFilter->AddRef();
    lstrcpynW(info->achName, m_pName.c_str(), ARRAYSIZE(info->achName));
    info->dir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction)
        return E_POINTER;
    *direction = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id) {
    if (!id)
        return E_POINTER;
    // Includes the terminator: a five-character name takes (5 + 1) * 2 = 12 bytes. The caller
    // frees the block with CoTaskMemFree.
    size_t bytes = (m_pName.size() + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id)
        return E_OUTOFMEMORY;
    std::memcpy(*id, m_pName.c_str(), bytes);
    return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    CMediaType offered;
    if (FAILED(offered.Set(*type)))
        return E_OUTOFMEMORY;
    CritSecGuard guard(m_pLock);
    // A refusal is S_FALSE, which passes SUCCEEDED, so callers must compare with S_OK. The current
    // connection is not changed.
    return CheckMediaType(&offered) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types)
        return E_POINTER;
    *types = nullptr;
    CEnumMediaTypes* enumerator = new (std::nothrow) CEnumMediaTypes(this);
    if (!enumerator)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumMediaTypes*>(enumerator), reinterpret_cast<void**>(types));
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    // By DirectShow convention this means that each input pin of the filter connects to each of
    // its output pins.
    return E_NOTIMPL;
}

HRESULT CBasePin::EndOfStream() {
    return S_OK;
}

// Records the segment without the lock and does not pass it on; a filter that forwards segments
// calls DeliverNewSegment on its output pins.
HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_tStart = start;
    m_tStop = stop;
    m_dRate = rate;
    return S_OK;
}

HRESULT CBasePin::Notify(IBaseFilter*, Quality) {
    return E_NOTIMPL;
}

HRESULT CBasePin::SetSink(IQualityControl* sink) {
    CritSecGuard guard(m_pLock);
    m_pQSink = sink;
    return S_OK;
}

// Stores a copy of the type in m_mt, which ConnectionMediaType reports. An override that skips
// this has to fill m_mt itself.
HRESULT CBasePin::SetMediaType(const CMediaType* type) {
    if (!type)
        return E_POINTER;
    return m_mt.Set(*type);
}

HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    HRESULT hr = pin->QueryDirection(&other);
    if (FAILED(hr))
        return hr;
    // Two inputs or two outputs cannot be joined.
    return other == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

// Overrides must cope with a half-made connection: this also runs after CheckConnect has failed,
// when m_Connected is still null.
HRESULT CBasePin::BreakConnect() {
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*) {
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int, CMediaType*) {
    // The default offers no types. This is a success code, so callers must test for S_OK and not
    // use SUCCEEDED.
    return VFW_S_NO_MORE_ITEMS;
}
