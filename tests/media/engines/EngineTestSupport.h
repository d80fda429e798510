#pragma once
// Helpers of the engine tests: bounded waits that keep the thread's messages flowing, the
// engine notifications a window collected, and pixels of a picture file.

#include <windows.h>

#include <wincodec.h>

#include <string>
#include <utility>
#include <vector>

#include "app/CommandCodes.h"
#include "foundation/ComPointer.h"
#include "tests/support/PixelWindow.h"

namespace EngineTests {

// Waits, dispatching the thread's messages, until `done` or the timeout; false on timeout.
template <class Done> bool WaitFor(Done done, DWORD timeoutMs = 5000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
    return true;
}

using Notification = std::pair<WORD, LPARAM>;

// The engine notifications (command 144) posted to `window` so far, in order.
inline std::vector<Notification> Notifications(TestSupport::PixelWindow& window) {
    std::vector<Notification> out;
    for (const MSG& msg : window.TakeCommands()) {
        if (LOWORD(msg.wParam) == ToolbarCommand::EngineNotification)
            out.emplace_back(HIWORD(msg.wParam), msg.lParam);
    }
    return out;
}

inline bool Has(const std::vector<Notification>& list, WORD code, LPARAM lParam) {
    for (const Notification& n : list) {
        if (n.first == code && n.second == lParam)
            return true;
    }
    return false;
}

inline bool HasCode(const std::vector<Notification>& list, WORD code) {
    for (const Notification& n : list) {
        if (n.first == code)
            return true;
    }
    return false;
}

// A picture file decoded to top-down BGRA.
struct Picture {
    HRESULT hr = E_FAIL;
    UINT width = 0, height = 0;
    std::vector<BYTE> bgra;
    // 0xRRGGBB at (x, y), or 0xFFFFFFFF outside.
    unsigned At(UINT x, UINT y) const {
        if (x >= width || y >= height)
            return 0xFFFFFFFFu;
        const BYTE* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
        return (static_cast<unsigned>(p[2]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[0];
    }
};

inline Picture DecodePicture(const std::wstring& path) {
    Picture d;
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IWICBitmapDecoder> decoder;
    ComPointer<IWICBitmapFrameDecode> frame;
    ComPointer<IWICFormatConverter> converter;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                                  reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                decoder.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, frame.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = frame->GetSize(&d.width, &d.height);
    if (SUCCEEDED(hr))
        hr = factory->CreateFormatConverter(converter.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) {
        d.bgra.resize(static_cast<size_t>(d.width) * d.height * 4);
        hr = converter->CopyPixels(nullptr, d.width * 4, static_cast<UINT>(d.bgra.size()), d.bgra.data());
    }
    d.hr = hr;
    return d;
}

// True when every channel of the two 0xRRGGBB colours is within `tolerance`.
inline bool Near(unsigned a, unsigned b, int tolerance = 48) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > tolerance || cb - ca > tolerance)
            return false;
    }
    return true;
}

} // namespace EngineTests
