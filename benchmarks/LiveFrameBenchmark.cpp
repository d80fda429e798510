// The live frame path's cost: 1920 x 1080 RGB32 frames handed to the live engine as the camera
// graph hands them (ICoravelCamCallback::OnSample) and drawn into a 1280 x 720 top-level window,
// against a bare Direct2D upload-and-draw of the same frames into a window of the same size.
// Prints milliseconds per frame for both and, last, "live path ratio R" (engine / bare).
// Run by tools/bench-live.sh under Wine; not a test.

#include <windows.h>

#include <d2d1.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/ComPointer.h"
#include "media/DShowPreview.h"

namespace {

constexpr UINT32 kFrameWidth = 1920, kFrameHeight = 1080;
constexpr int kWindowWidth = 1280, kWindowHeight = 720;

// Neither erases nor paints, so the pixels in the window come from the path being measured and not
// from the window's own repainting.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // Without this the update region would stay dirty, PeekMessageW would hand out WM_PAINT
        // again and again, and the loop in Pump would not end.
        ValidateRect(hwnd, nullptr);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND MakeWindow() {
    static bool registered = false;
    // Both paths make a window in every round, but a class name can be registered once per
    // process, hence the static flag.
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PellatixLiveFrameBenchmark";
        RegisterClassW(&wc);
        registered = true;
    }
    // A borderless popup has no frame, so its client area is the full 1280 x 720 that BarePath
    // gives its render target.
    return CreateWindowExW(0, L"PellatixLiveFrameBenchmark", L"live frame benchmark", WS_POPUP | WS_VISIBLE, 0, 0,
                           kWindowWidth, kWindowHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void Pump() {
    MSG msg;
    // Returns as soon as the queue is empty and never waits for a message, so idle time does not
    // enter the measured figure.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// Frames of moving bars, so that no two frames in a row are alike.
std::vector<std::vector<BYTE>> MakeFrames(int count) {
    std::vector<std::vector<BYTE>> frames(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f) {
        std::vector<BYTE>& pixels = frames[static_cast<size_t>(f)];
        pixels.resize(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
        for (UINT32 y = 0; y < kFrameHeight; ++y) {
            BYTE* row = &pixels[static_cast<size_t>(y) * kFrameWidth * 4];
            for (UINT32 x = 0; x < kFrameWidth; ++x) {
                // Bars are 60 pixels wide and shift by 37 pixels a frame. At x = 30, frame 0 gives
                // 30 / 60 = 0, an even bar and 40; frame 1 gives 67 / 60 = 1, an odd bar and 220.
                const BYTE v = static_cast<BYTE>(((x + static_cast<UINT32>(f) * 37) / 60 % 2) ? 220 : 40);
                row[x * 4 + 0] = v;
                // Runs from 0 in the top row to 1079 * 255 / 1080 = 254 in the last, so it stays
                // within a byte.
                row[x * 4 + 1] = static_cast<BYTE>(y * 255 / kFrameHeight);
                row[x * 4 + 2] = static_cast<BYTE>(255 - v);
                row[x * 4 + 3] = 255;
            }
        }
    }
    return frames;
}

// Milliseconds on the performance counter. The starting point is arbitrary, so only the difference
// of two calls means anything.
double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Milliseconds per frame of `draw` over `count` frames after `warmup` frames.
template <class Draw> double Measure(const std::vector<std::vector<BYTE>>& frames, int warmup, int count, Draw draw) {
    // These draws go through the same code but before the clock is read, which keeps one-time
    // costs of the first frames out of the average.
    for (int i = 0; i < warmup; ++i) {
        draw(frames[static_cast<size_t>(i) % frames.size()]);
        Pump();
    }
    const double start = Now();
    for (int i = 0; i < count; ++i) {
        // The few frames are used in turn to bound memory at about 8 MB each. Pump runs inside the
        // timed loop for both paths, so its cost falls on both.
        draw(frames[static_cast<size_t>(i) % frames.size()]);
        Pump();
    }
    return (Now() - start) / count;
}

// Returns the average milliseconds per frame, or -1.0 when the engine cannot be made; main tells
// the two apart by sign.
double EnginePath(const std::vector<std::vector<BYTE>>& frames, int warmup, int count) {
    HWND window = MakeWindow();
    Pump();
    ComPointer<DShowPreview> engine;
    HRESULT hr = DShowPreview::Create(window, nullptr, engine.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        std::printf("live engine could not be made: 0x%08lX\n", static_cast<unsigned long>(hr));
        return -1.0;
    }
    const D2D1_COLOR_F black = D2D1::ColorF(0x000000);
    engine->SetActive(true, &black, false);
    // The stream as the camera graph announces a 1080p RGB32 stream at 30 frames a second.
    VIDEOINFOHEADER format = {};
    // In units of 100 nanoseconds: 10,000,000 / 30 = 333333.
    format.AvgTimePerFrame = 333333;
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = kFrameWidth;
    // With biCompression left at zero (BI_RGB), a positive height announces rows stored bottom-up.
    format.bmiHeader.biHeight = kFrameHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    // 1920 * 1080 * 4 = 8294400 bytes, the same as the size of each buffer that is passed to
    // OnSample below.
    format.bmiHeader.biSizeImage = kFrameWidth * kFrameHeight * 4;
    engine->OnStartPreview(MEDIASUBTYPE_RGB32, &format);
    Pump();
    const double ms = Measure(frames, warmup, count, [&](const std::vector<BYTE>& frame) {
        // The cast is needed because the buffers are const here. They are shared with the bare
        // path and later rounds, so writing into them would change what is measured afterwards.
        engine->OnSample(const_cast<BYTE*>(frame.data()), static_cast<long>(frame.size()), MEDIATYPE_Video,
                         MEDIASUBTYPE_RGB32, 0.0);
    });
    // The engine was created on this window, so its callbacks and this reference are let go before
    // the window is destroyed.
    engine->ReleaseReaderCallbacks();
    engine = nullptr;
    DestroyWindow(window);
    return ms;
}

double BarePath(const std::vector<std::vector<BYTE>>& frames, int warmup, int count) {
    HWND window = MakeWindow();
    Pump();
    ComPointer<ID2D1Factory> factory;
    HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                                   reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    ComPointer<ID2D1HwndRenderTarget> target;
    // Each step runs only if the one before it succeeded, so hr keeps the first failure for the
    // message below.
    if (SUCCEEDED(hr)) {
        // Presenting immediately keeps EndDraw from waiting for the display's refresh; at 60 Hz
        // that wait would hold the figure near 16.7 ms, whatever the drawing costs.
        hr = factory->CreateHwndRenderTarget(
            D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                         D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
            D2D1::HwndRenderTargetProperties(window, D2D1::SizeU(kWindowWidth, kWindowHeight),
                                             D2D1_PRESENT_OPTIONS_IMMEDIATELY),
            target.ReleaseAndGetAddressOf());
    }
    ComPointer<ID2D1Bitmap> bitmap;
    if (SUCCEEDED(hr)) {
        // Made once and refilled for each frame, so the loop times the upload and not the
        // allocation. The format matches the four bytes per pixel of MakeFrames, whose alpha of
        // 255 makes premultiplying change nothing.
        hr = target->CreateBitmap(
            D2D1::SizeU(kFrameWidth, kFrameHeight),
            D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
            bitmap.ReleaseAndGetAddressOf());
    }
    if (FAILED(hr)) {
        std::printf("bare Direct2D path could not be made: 0x%08lX\n", static_cast<unsigned long>(hr));
        return -1.0;
    }
    const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight));
    const double ms = Measure(frames, warmup, count, [&](const std::vector<BYTE>& frame) {
        // The pitch is 1920 * 4 = 7680 bytes, as the rows are packed without padding.
        bitmap->CopyFromMemory(nullptr, frame.data(), kFrameWidth * 4);
        target->BeginDraw();
        target->Clear(D2D1::ColorF(0x000000));
        // Scales by 2/3 in both directions, since frame and window are both 16:9.
        target->DrawBitmap(bitmap, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        target->EndDraw();
    });
    bitmap = nullptr;
    target = nullptr;
    DestroyWindow(window);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 150;
    const int warmup = 20;
    // Comes before any engine is made; the paths hold their COM pointers in their own scopes, so
    // these are gone when CoUninitialize runs.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::vector<std::vector<BYTE>> frames = MakeFrames(4);

    // Interleaved rounds, so that a slower moment of the machine weighs on both alike.
    double engineTotal = 0.0, bareTotal = 0.0;
    const int rounds = 3;
    for (int r = 0; r < rounds; ++r) {
        const double bare = BarePath(frames, warmup, count);
        const double engine = EnginePath(frames, warmup, count);
        if (bare <= 0.0 || engine <= 0.0)
            return 1;
        std::printf("round %d: live engine %.2f ms per frame, bare Direct2D %.2f ms per frame\n", r + 1, engine, bare);
        std::fflush(stdout);
        engineTotal += engine;
        bareTotal += bare;
    }
    // The ratio below is taken from these means, not averaged from the rounds' own ratios. A mean
    // of 6 ms against 4 ms prints 1.50: the engine costs half as much again.
    const double engine = engineTotal / rounds, bare = bareTotal / rounds;
    std::printf("live engine path: %.2f ms per frame (1920x1080 RGB32 into a 1280x720 window)\n", engine);
    std::printf("bare Direct2D upload and draw: %.2f ms per frame\n", bare);
    std::printf("live path ratio %.2f\n", engine / bare);
    CoUninitialize();
    return 0;
}
