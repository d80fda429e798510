#pragma once
// Display scaling: the user interface is designed 1000 DIPs wide and scaled to the screen by
// the desktop DPI, lowered further when the work area is too small for the design.
//
// Every conversion reads the desktop DPI and the work area again, so a change of either takes
// effect at the next call.

#include <windows.h>
#include <d2d1.h>

// What the scaling depends on, read afresh for every conversion.
struct DisplayMetrics {
    float dpiX = 96.0f; // desktop DPI from the Direct2D factory; 96 when it cannot be had
    float dpiY = 96.0f;
    RECT workArea = {};    // SPI_GETWORKAREA, in pixels
    int captionHeight = 0; // SM_CYCAPTION, in pixels
};

// Reads the metrics above. Swappable so tests can place the program on any display; the
// default reads the real desktop.
using DisplayMetricsReader = void (*)(DisplayMetrics* metrics);
void ReadSystemDisplayMetrics(DisplayMetrics* metrics);
DisplayMetrics ReadDisplayMetrics();
// Installs `reader` (null restores the system reader) and returns the one it replaces.
DisplayMetricsReader SetDisplayMetricsReader(DisplayMetricsReader reader);

// Lowers (dpiX, dpiY) in place so that a design of 1000 x designHeight DIPs fits the work area,
// never below 92 DPI. Left unchanged when the design already fits.
void FitDpiToArea(float* dpiX, float* dpiY, int areaWidth, int areaHeight, float designHeight);

// FitDpiToArea for the current work area and a design height of caption + 660.
void FitDpiToWorkArea(float* dpiX, float* dpiY);

// Design units to pixels and back with the fitted desktop DPI, each coordinate truncated.
POINT DipsToPixels(int x, int y);
POINT PixelsToDips(int x, int y);
D2D1_POINT_2F PixelsToDipsPoint(float x, float y);

// The mouse point of a message (signed 16-bit words of lParam) in DIPs.
D2D1_POINT_2F PointFromLParam(LPARAM lParam);

// length * dpiX / 96 with the desktop DPI as reported, without fitting.
float ScaleToDesktopDpi(float length);

// length * dpiX / 96 with the desktop DPI fitted for a design height of 660 (no caption).
float ScaleLengthToDpi(float length);

// The layout's shrink factor: how much the 1000 x (caption + 640) design must be reduced to fit
// the work area; 1.0 when it fits. Layouts divide pixel sizes by it.
float GetUiScale();
