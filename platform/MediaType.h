#pragma once
// CMediaType: an AM_MEDIA_TYPE that owns its format block and its pUnk reference, and the
// free helpers for AM_MEDIA_TYPE records handed across interfaces (allocated with the COM
// task allocator, so that any caller can free them).

#include <windows.h>

#include <dshow.h>

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majorType);
    CMediaType(const AM_MEDIA_TYPE& type, HRESULT* result = nullptr);
    CMediaType(const CMediaType& other);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& other);
    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    bool operator==(const CMediaType& other) const;
    bool operator!=(const CMediaType& other) const { return !(*this == other); }

    // Deep copy of `type` into this record; E_OUTOFMEMORY leaves this record empty.
    HRESULT Set(const AM_MEDIA_TYPE& type);
    // Back to an empty type: no major type, no format block, no pUnk.
    void InitMediaType();
    bool IsValid() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* type) { majortype = *type; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* type) { formattype = *type; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    void SetSampleSize(ULONG size);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

    // A new zeroed format block of `length` bytes (the old one is freed); null on failure.
    BYTE* AllocFormatBuffer(ULONG length);
    // Copies `length` bytes of `format` into a new block; false on allocation failure.
    bool SetFormat(const BYTE* format, ULONG length);
    void ResetFormatBuffer();

    // True when every field `partial` specifies (not GUID_NULL) equals ours.
    bool MatchesPartial(const CMediaType* partial) const;
    bool IsPartiallySpecified() const;
};

// Deep copy of `source` into `target`, which holds nothing (its old content is not freed).
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// Frees the format block and the pUnk reference of a record; the record itself stays.
void FreeMediaType(AM_MEDIA_TYPE& type);
// A new task-allocated deep copy of `source`, or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
// Frees a record made by CreateMediaType (or handed out by an enumerator) and its content.
void DeleteMediaType(AM_MEDIA_TYPE* type);
