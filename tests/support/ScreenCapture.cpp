/*
 * Copies a window's client area from the screen into memory and answers questions about its
 * colours. Take has to succeed first, since it fills the size and the pixel array that the other
 * methods read. The colour checks fetch points through At, which turns coordinates outside the
 * capture into CLR_INVALID, and compare them with ColorNear or with a level. SavePng bypasses At
 * and encodes the pixel array as a whole through WIC.
 */
#include "tests/support/ScreenCapture.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "foundation/ComPointer.h"
#include "foundation/GraphicsFactories.h"

namespace TestSupport {

bool ScreenCapture::Take(HWND window) {
    RECT client = {};
    if (!window || !GetClientRect(window, &client))
        return false;
    POINT origin = {0, 0};
    // The source of the copy is the DC of the whole screen, so the client corner is needed in
    // screen coordinates. What covers the window is therefore captured too.
    ClientToScreen(window, &origin);
    m_width = client.right;
    m_height = client.bottom;
    if (m_width <= 0 || m_height <= 0)
        return false;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height; // top-down
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so the bitmap can be copied below as one run of
    // width times height values.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, m_width, m_height, screen, origin.x, origin.y, SRCCOPY) != FALSE;
        // GDI may batch its drawing; the flush makes sure the copy has finished before the bits
        // are read directly.
        GdiFlush();
        const uint32_t* source = static_cast<const uint32_t*>(bits);
        m_pixels.assign(source, source + static_cast<size_t>(m_width) * m_height);
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

COLORREF ScreenCapture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    const uint32_t p = m_pixels[static_cast<size_t>(y) * m_width + x];
    // The stored value has red in bits 16 to 23, while COLORREF has it in the lowest byte:
    // 0x00FF8000 becomes RGB(255, 128, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool ColorNear(COLORREF a, COLORREF b, int tolerance) {
    // An invalid colour matches nothing, not even another invalid one, so points outside a capture
    // fail a check instead of passing it.
    if (a == CLR_INVALID || b == CLR_INVALID)
        return false;
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

bool CameraPictureShown(const ScreenCapture& shot, const RECT& area) {
    const double w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0)
        return false;
    const double aspect = 16.0 / 9.0;
    // Fits the largest 16:9 picture into the area. An area of 400 by 400 is narrower than 16:9, so
    // the picture is 400 by 225 with bars of 87.5 above and below; the first probe then falls at x
    // = 100, y = 87.5 + 90, cut to 177.
    const double pw = w / h > aspect ? h * aspect : w, ph = w / h > aspect ? h : w / aspect;
    struct Probe {
        double fx, fy;
        COLORREF color;
    } probes[] = {{0.25, 0.4, RGB(255, 0, 0)},
                  {0.75, 0.4, RGB(0, 255, 0)},
                  {0.25, 0.75, RGB(0, 0, 255)},
                  {0.75, 0.75, RGB(255, 255, 255)}};
    for (const Probe& p : probes) {
        const int x = static_cast<int>(area.left + (w - pw) / 2 + p.fx * pw);
        const int y = static_cast<int>(area.top + (h - ph) / 2 + p.fy * ph);
        if (!ColorNear(shot.At(x, y), p.color, 60))
            return false;
    }
    return true;
}

bool ScreenCapture::Contains(const RECT& rect, COLORREF color, int tolerance) const {
    // Right and bottom are exclusive, as usual for a RECT, and an empty rectangle contains
    // nothing.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (ColorNear(At(x, y), color, tolerance))
                return true;
    return false;
}

int ScreenCapture::CountDarker(const RECT& rect, int level) const {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const COLORREF c = At(x, y);
            // Points outside the capture are left out, so a rectangle that reaches past the edge
            // counts just its visible part.
            if (c != CLR_INVALID && GetRValue(c) < level && GetGValue(c) < level && GetBValue(c) < level)
                ++count;
        }
    }
    return count;
}

bool ScreenCapture::ShowsPicture(const RECT& rect) const {
    // Inside a margin that leaves a hover border out, at least 2 % of the pixels more than 24
    // away on some channel from the face's colour, the commonest there.
    constexpr int kMargin = 2, kLevel = 24;
    constexpr double kShare = 0.02;
    std::map<COLORREF, int> tally;
    int pixels = 0;
    for (int y = rect.top + kMargin; y < rect.bottom - kMargin; ++y) {
        for (int x = rect.left + kMargin; x < rect.right - kMargin; ++x) {
            const COLORREF c = At(x, y);
            if (c == CLR_INVALID)
                continue;
            // Colours are tallied by exact value; nearness matters only later, when each is
            // compared with the face.
            ++tally[c];
            ++pixels;
        }
    }
    if (tally.empty())
        return false;
    // On a tie the lowest COLORREF value wins, because the map is ordered and max_element returns
    // the first of equals.
    const COLORREF face = std::max_element(tally.begin(), tally.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first;
    int picture = 0;
    for (const auto& [colour, count] : tally) {
        if (!ColorNear(colour, face, kLevel))
            picture += count;
    }
    // A 24 by 24 rectangle leaves 20 by 20 = 400 pixels inside the margin, so 8 of them must
    // differ from the face.
    return picture >= kShare * pixels;
}

HRESULT ScreenCapture::SavePng(const std::wstring& path) const {
    if (m_pixels.empty())
        return E_FAIL;
    ComPointer<IWICImagingFactory> factory;
    // From here each step runs only if the ones before it succeeded, and the first failure is what
    // the caller gets.
    HRESULT hr = GetWicFactory(factory.ReleaseAndGetAddressOf());
    ComPointer<IWICStream> stream;
    if (SUCCEEDED(hr))
        hr = factory->CreateStream(stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    ComPointer<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    ComPointer<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), nullptr);
    if (SUCCEEDED(hr))
        hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr))
        hr = frame->SetSize(m_width, m_height);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&format);
    // The screen copy carries no useful alpha. Its fourth byte is set to 255 in a copy, so that
    // the image stays opaque if the encoder settles on a format with alpha.
    std::vector<uint32_t> opaque(m_pixels);
    for (auto& p : opaque)
        p |= 0xFF000000u;
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(m_height, m_width * 4, static_cast<UINT>(opaque.size() * 4),
                                reinterpret_cast<BYTE*>(opaque.data()));
    // The frame has to be committed before its encoder, which then finishes the file.
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    return hr;
}

} // namespace TestSupport
