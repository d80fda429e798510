#pragma once
// A copy of what the screen shows in one window's client area, read back through GDI, for
// pixel checks on windows drawn with Direct2D and for screenshots kept in the build tree.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class ScreenCapture {
public:
    // Copies the client area of `window` from the screen. False when nothing could be read.
    bool Take(HWND window);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The pixel at client point (x, y), or CLR_INVALID outside the capture.
    COLORREF At(int x, int y) const;
    // True when some pixel of the rectangle is within `tolerance` of `color` on every channel.
    bool Contains(const RECT& rect, COLORREF color, int tolerance = 8) const;
    // Number of pixels of the rectangle darker than `level` on every channel.
    int CountDarker(const RECT& rect, int level) const;
    // True when a widget in the rectangle shows a picture (an icon, a swatch, a slider) over its
    // face of one colour, and not the bare face of a button whose icon is missing: the rule of
    // tools/screen-check.py, with its numbers.
    bool ShowsPicture(const RECT& rect) const;

    // Writes the capture as a PNG file.
    HRESULT SavePng(const std::wstring& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels; // top-down BGRA
};

// True when every channel of `a` is within `tolerance` of `b`.
bool ColorNear(COLORREF a, COLORREF b, int tolerance = 8);

// True when the virtual camera's picture shows in `area` (client coordinates of the capture):
// its four quadrants (red, green, blue, white) at their places, the 16:9 picture letterboxed.
bool CameraPictureShown(const ScreenCapture& shot, const RECT& area);

} // namespace TestSupport
