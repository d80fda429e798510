/*
 * Converts between design units and pixels for a layout that must fit the work area. Each
 * conversion takes one DisplayMetrics snapshot through g_reader, so its DPI and work area belong
 * together, and keeps no result for the next call. Most of the arithmetic is in FitDpiToArea,
 * which lowers the DPI until the design fits; the callers differ in the design height they pass.
 * GetUiScale is separate: it compares pixel sizes alone and does not use the DPI.
 */
#include "foundation/DisplayScaling.h"

#include <algorithm>

#include "foundation/ComPointer.h"
#include "foundation/GraphicsFactories.h"

namespace {

constexpr float kDesignWidth = 1000.0f;
constexpr float kFittingHeight = 660.0f; // plus the caption for the point and size conversions
constexpr float kUiScaleHeight = 640.0f; // plus the caption
constexpr float kDpiFloor = 92.0f;

// Never null: SetDisplayMetricsReader puts the system reader in place of a null one.
DisplayMetricsReader g_reader = &ReadSystemDisplayMetrics;

int AreaWidth(const DisplayMetrics& m) {
    return m.workArea.right - m.workArea.left;
}
int AreaHeight(const DisplayMetrics& m) {
    return m.workArea.bottom - m.workArea.top;
}

// The desktop DPI fitted to the work area for the point and size conversions.
void FittedDpi(float* dpiX, float* dpiY) {
    DisplayMetrics m = ReadDisplayMetrics();
    *dpiX = m.dpiX;
    *dpiY = m.dpiY;
    // A caption of 20 pixels makes the design height 680.
    FitDpiToArea(dpiX, dpiY, AreaWidth(m), AreaHeight(m), static_cast<float>(m.captionHeight) + kFittingHeight);
}

} // namespace

void ReadSystemDisplayMetrics(DisplayMetrics* metrics) {
    *metrics = DisplayMetrics();
    // If the factory cannot be had, the 96 DPI set by DisplayMetrics() stays.
    ComPointer<ID2D1Factory> factory;
    if (SUCCEEDED(GetD2DFactory(factory.ReleaseAndGetAddressOf()))) {
        FLOAT x = 96.0f, y = 96.0f;
        factory->GetDesktopDpi(&x, &y);
        metrics->dpiX = x;
        metrics->dpiY = y;
    }
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &metrics->workArea, 0)) {
        // No work area: the whole primary screen is the next best thing.
        metrics->workArea = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    metrics->captionHeight = GetSystemMetrics(SM_CYCAPTION);
}

DisplayMetrics ReadDisplayMetrics() {
    DisplayMetrics metrics;
    g_reader(&metrics);
    return metrics;
}

DisplayMetricsReader SetDisplayMetricsReader(DisplayMetricsReader reader) {
    DisplayMetricsReader old = g_reader;
    g_reader = reader ? reader : &ReadSystemDisplayMetrics;
    // Passing the returned reader back in restores the earlier state.
    return old;
}

void FitDpiToArea(float* dpiX, float* dpiY, int areaWidth, int areaHeight, float designHeight) {
    const float w = static_cast<float>(areaWidth);
    const float h = static_cast<float>(areaHeight);
    const float neededWidth = kDesignWidth * *dpiX / 96.0f;
    const float neededHeight = designHeight * *dpiY / 96.0f;
    if (!(w < neededWidth || h < neededHeight))
        return;

    // An empty work area cannot be fitted to; the floor below then applies.
    if (w > 0.0f && h > 0.0f) {
        // At 144 DPI a design height of 680 needs 1500 x 1020 pixels. In an area of 1200 x 1000
        // the ratios are 1.25 and 1.02, so the width decides: 1200 / 1000 * 96 = 115.2 DPI for
        // both axes.
        if (neededWidth / w > neededHeight / h) {
            *dpiY = w / kDesignWidth * 96.0f; // the width is the tighter dimension
        } else {
            *dpiY = h / designHeight * 96.0f;
        }
    } else {
        *dpiY = 0.0f;
    }
    *dpiX = *dpiY;
    // The floor wins over fitting: at 92 DPI the design is still about 958 pixels wide, so it
    // overflows a narrower area.
    if (*dpiX < kDpiFloor || *dpiY < kDpiFloor) {
        *dpiX = kDpiFloor;
        *dpiY = kDpiFloor;
    }
}

void FitDpiToWorkArea(float* dpiX, float* dpiY) {
    DisplayMetrics m = ReadDisplayMetrics();
    FitDpiToArea(dpiX, dpiY, AreaWidth(m), AreaHeight(m), static_cast<float>(m.captionHeight) + kFittingHeight);
}

POINT DipsToPixels(int x, int y) {
    float dpiX, dpiY;
    FittedDpi(&dpiX, &dpiY);
    return {static_cast<LONG>(static_cast<float>(x) * dpiX / 96.0f),
            static_cast<LONG>(static_cast<float>(y) * dpiY / 96.0f)};
}

// Truncation makes the round trip lossy: at 115.2 DPI, 7 DIPs become 8 pixels (8.4), and 8 pixels
// become 6 DIPs (6.67).
POINT PixelsToDips(int x, int y) {
    float dpiX, dpiY;
    FittedDpi(&dpiX, &dpiY);
    return {static_cast<LONG>(static_cast<float>(x) * 96.0f / dpiX),
            static_cast<LONG>(static_cast<float>(y) * 96.0f / dpiY)};
}

D2D1_POINT_2F PixelsToDipsPoint(float x, float y) {
    float dpiX, dpiY;
    FittedDpi(&dpiX, &dpiY);
    return D2D1::Point2F(x * 96.0f / dpiX, y * 96.0f / dpiY);
}

D2D1_POINT_2F PointFromLParam(LPARAM lParam) {
    // Both words are signed: a captured drag outside the window gives negative coordinates.
    const short x = static_cast<short>(LOWORD(lParam));
    // A high word of 0xFFF6 is read as -10, not as 65526.
    const short y = static_cast<short>(HIWORD(lParam));
    return PixelsToDipsPoint(static_cast<float>(x), static_cast<float>(y));
}

float ScaleToDesktopDpi(float length) {
    DisplayMetrics m = ReadDisplayMetrics();
    return length * m.dpiX / 96.0f;
}

float ScaleLengthToDpi(float length) {
    DisplayMetrics m = ReadDisplayMetrics();
    float dpiX = m.dpiX, dpiY = m.dpiY;
    // Leaving out the caption can give another DPI than DipsToPixels uses. For 1280 x 640 pixels
    // at 96 DPI this yields 640 / 660 * 96 = 93.1, while a caption of 20 would lead to the floor
    // of 92.
    FitDpiToArea(&dpiX, &dpiY, AreaWidth(m), AreaHeight(m), kFittingHeight);
    return length * dpiX / 96.0f;
}

float GetUiScale() {
    DisplayMetrics m = ReadDisplayMetrics();
    const float w = static_cast<float>(AreaWidth(m));
    const float h = static_cast<float>(AreaHeight(m));
    const float designHeight = static_cast<float>(m.captionHeight) + kUiScaleHeight;
    if (!(w < kDesignWidth || h < designHeight))
        return 1.0f;
    if (w <= 0.0f || h <= 0.0f)
        return 1.0f; // nothing sensible to fit to
    // At least one ratio is above 1 here, and the larger one makes both dimensions fit. An area of
    // 800 x 600 with a caption of 20 gives max(660 / 600, 1000 / 800) = 1.25.
    return std::max(designHeight / h, kDesignWidth / w);
}
