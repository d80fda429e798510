#pragma once
// Frames of known pixels for the drawing tests: top-down BGRA, opaque.

#include <windows.h>

#include <vector>

namespace TestFrames {

inline void PutPixel(BYTE* p, unsigned rgb) {
    p[0] = rgb & 0xFF;
    p[1] = (rgb >> 8) & 0xFF;
    p[2] = (rgb >> 16) & 0xFF;
    p[3] = 0xFF;
}

// A BGRA pixel as 0xRRGGBB.
inline unsigned PixelRgb(const BYTE* p) {
    return (static_cast<unsigned>(p[2]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[0];
}

// Red, green, blue and white quadrants (top-left, top-right, bottom-left, bottom-right),
// optionally inside a yellow ring one eighth wide.
inline std::vector<BYTE> QuadrantFrame(UINT32 width, UINT32 height, bool ring = false) {
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    for (UINT32 y = 0; y < height; ++y) {
        for (UINT32 x = 0; x < width; ++x) {
            unsigned rgb;
            if (ring && (x < width / 8 || x >= width - width / 8 || y < height / 8 || y >= height - height / 8))
                rgb = 0xFFFF00;
            else if (y < height / 2)
                rgb = x < width / 2 ? 0xFF0000 : 0x00FF00;
            else
                rgb = x < width / 2 ? 0x0000FF : 0xFFFFFF;
            PutPixel(&pixels[(static_cast<size_t>(y) * width + x) * 4], rgb);
        }
    }
    return pixels;
}

inline std::vector<BYTE> SolidFrame(UINT32 width, UINT32 height, unsigned rgb) {
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        PutPixel(&pixels[i], rgb);
    return pixels;
}

} // namespace TestFrames
