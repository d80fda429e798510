/*
 * Manages what an AM_MEDIA_TYPE record can own: its format block and its pUnk reference.
 * CopyMediaType duplicates the block and adds a reference, FreeMediaType gives both back, and the
 * heap helpers and the class are built on this pair. ClearRecord overwrites without freeing, so it
 * runs only on a record that is new or has nothing left to release. The format setters replace the
 * block alone and leave pUnk as it is.
 */
#include "platform/MediaType.h"

#include <cstring>

namespace {
// An empty type is not all zeros: it describes fixed-size samples of one byte.
void ClearRecord(AM_MEDIA_TYPE& type) {
    std::memset(&type, 0, sizeof(type));
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = 1;
}
} // namespace

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    // The assignment above has put the source's block pointer into the target. Both branches
    // replace it, so the two records never share a block.
    if (source->cbFormat != 0 && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            target->cbFormat = 0;
            // No reference has been added yet. A pointer left here would make a later
            // FreeMediaType release one that the target never held.
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target->pbFormat = nullptr;
        target->cbFormat = 0;
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& type) {
    if (type.pbFormat)
        CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
    if (!source)
        return nullptr;
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type)
        return nullptr;
    // After a failed copy the target owns nothing, so freeing the bare record is enough.
    if (FAILED(CopyMediaType(type, source))) {
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (!type)
        return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

CMediaType::CMediaType() {
    ClearRecord(*this);
}

CMediaType::CMediaType(const GUID* majorType) {
    ClearRecord(*this);
    if (majorType)
        majortype = *majorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type, HRESULT* result) {
    ClearRecord(*this);
    HRESULT hr = CopyMediaType(this, &type);
    if (FAILED(hr))
        ClearRecord(*this);
    if (result)
        *result = hr;
}

CMediaType::CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
    Set(other);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
    Set(other);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
    if (&type == this)
        return S_OK;
    // Copy first, so that setting a record to (part of) itself never reads freed memory.
    AM_MEDIA_TYPE copy;
    HRESULT hr = CopyMediaType(&copy, &type);
    FreeMediaType(*this);
    if (FAILED(hr)) {
        ClearRecord(*this);
        return hr;
    }
    // The plain assignment hands over the block and the reference. The local record has no
    // destructor, so nothing is released twice.
    static_cast<AM_MEDIA_TYPE&>(*this) = copy;
    return S_OK;
}

// The sample size, the two sample flags and pUnk take no part in the comparison.
bool CMediaType::operator==(const CMediaType& other) const {
    return IsEqualGUID(majortype, other.majortype) && IsEqualGUID(subtype, other.subtype) &&
           IsEqualGUID(formattype, other.formattype) && cbFormat == other.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

void CMediaType::InitMediaType() {
    FreeMediaType(*this);
    ClearRecord(*this);
}

bool CMediaType::IsValid() const {
    return !IsEqualGUID(majortype, GUID_NULL);
}

void CMediaType::SetSampleSize(ULONG size) {
    if (size == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = size;
    }
}

// A length of 0 still allocates one byte, so null always means failure. The old block is freed
// only once the new one exists, so a failure leaves the current format in place.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length ? length : 1));
    if (!block)
        return nullptr;
    std::memset(block, 0, length ? length : 1);
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = length;
    return block;
}

bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
    if (!format && length)
        return false;
    BYTE* block = AllocFormatBuffer(length);
    if (!block)
        return false;
    if (length)
        std::memcpy(block, format, length);
    return true;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

bool CMediaType::MatchesPartial(const CMediaType* partial) const {
    if (!IsEqualGUID(partial->majortype, GUID_NULL) && !IsEqualGUID(majortype, partial->majortype))
        return false;
    if (!IsEqualGUID(partial->subtype, GUID_NULL) && !IsEqualGUID(subtype, partial->subtype))
        return false;
    // The format block counts only when the partial type names a format type; otherwise its bytes
    // are ignored.
    if (!IsEqualGUID(partial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, partial->formattype))
            return false;
        if (cbFormat != partial->cbFormat)
            return false;
        if (cbFormat && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0)
            return false;
    }
    return true;
}

// A GUID_NULL subtype alone does not make the type partial, although MatchesPartial takes it as a
// wildcard.
bool CMediaType::IsPartiallySpecified() const {
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}
