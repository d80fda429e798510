#pragma once
// PinSeeking: IMediaSeeking of a test filter's output pin, in media time (100 ns units) at rate
// 1, as a splitter's pins offer it to the graph: the graph asks the renderers, and they ask the
// pin upstream. The pin answers the duration, the position and the seek; the rest is here. The
// pin, a SeekingOutputPin, hands IID_IMediaSeeking out.

#include <windows.h>

#include <dshow.h>

#include "platform/BaseOutputPin.h"

namespace TestSupport {

class PinSeeking : public IMediaSeeking {
public:
    virtual ~PinSeeking() = default;

    // The stream's length, the position reached and a seek to `position` (never negative).
    virtual REFERENCE_TIME SeekingDuration() = 0;
    virtual REFERENCE_TIME SeekingPosition() = 0;
    virtual HRESULT SeekTo(REFERENCE_TIME position) = 0;

    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* caps) override {
        if (!caps)
            return E_POINTER;
        *caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos |
                AM_SEEKING_CanGetStopPos;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* caps) override {
        if (!caps)
            return E_POINTER;
        DWORD mine = 0;
        GetCapabilities(&mine);
        *caps &= mine;
        return *caps ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override {
        return format && IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override {
        if (!format)
            return E_POINTER;
        *format = TIME_FORMAT_MEDIA_TIME;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override { return QueryPreferredFormat(format); }
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override { return IsFormatSupported(format); }
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override {
        return format && IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
        if (!duration)
            return E_POINTER;
        *duration = SeekingDuration();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override { return GetDuration(stop); }
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override {
        if (!current)
            return E_POINTER;
        *current = SeekingPosition();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID*, LONGLONG source, const GUID*) override {
        if (!target)
            return E_POINTER;
        *target = source;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override {
        if (current && (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning)
            return SeekTo(*current < 0 ? 0 : *current);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override {
        if (current)
            *current = SeekingPosition();
        if (stop)
            *stop = SeekingDuration();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override {
        if (earliest)
            *earliest = 0;
        return latest ? GetDuration(latest) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override { return rate == 1.0 ? S_OK : E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRate(double* rate) override {
        if (!rate)
            return E_POINTER;
        *rate = 1.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override {
        if (!preroll)
            return E_POINTER;
        *preroll = 0;
        return S_OK;
    }
};

// An output pin that hands out its PinSeeking.
class SeekingOutputPin : public CBaseOutputPin, public PinSeeking {
public:
    using CBaseOutputPin::CBaseOutputPin;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IMediaSeeking))
            return GetInterface(static_cast<IMediaSeeking*>(this), out);
        return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
    }
};

} // namespace TestSupport
