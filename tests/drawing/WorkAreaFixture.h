#pragma once
// A renderer drawing into a visible test window, active, with COM started.

#include <gtest/gtest.h>

#include <memory>

#include "DrawDeviceTestAccess.h"
#include "drawing/DrawDevice.h"
#include "tests/support/PixelWindow.h"

class WorkAreaTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_device.reset();
        m_window.reset();
        if (m_comStarted)
            CoUninitialize();
    }

    // A window of this client size with a renderer for frames of the given size.
    void Open(int windowWidth, int windowHeight, UINT32 frameWidth, UINT32 frameHeight) {
        if (!m_comStarted)
            m_comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        m_window.reset(new TestSupport::PixelWindow(windowWidth, windowHeight));
        m_device.reset(new DrawDevice());
        ASSERT_EQ(S_OK, m_device->CreateDevice(m_window->Handle()));
        m_device->SetActiveState(true);
        ASSERT_EQ(S_OK, m_device->SetFrameSize(frameWidth, frameHeight));
        WaitUntilPresenting();
        m_window->TakeCommands();
    }

    // A new window may be exposed (and cleared) after the first pictures were presented into
    // it: repaint in a marker background colour until the window shows it, so that what the
    // test draws afterwards is what the test reads back.
    void WaitUntilPresenting() {
        // Background and page both, so the corner shows the marker with or without bars.
        m_device->SetBackgroundColor(D2D1::ColorF(0x123456));
        m_device->SetPageColor(D2D1::ColorF(0x123456));
        const DWORD start = GetTickCount();
        bool presenting = false;
        while (!presenting && GetTickCount() - start < 60000) {
            m_device->Redraw();
            std::string report;
            presenting = m_window->WaitForColors({{0, 0, 0x123456}}, &report, 100, 2);
        }
        EXPECT_TRUE(presenting) << "the window never showed what the work area drew";
        m_device->SetBackgroundColor(D2D1::ColorF(0x000000));
        m_device->SetPageColor(D2D1::ColorF(0x000000));
    }

    DrawDeviceTestAccess Access() { return DrawDeviceTestAccess(*m_device); }

    // The renderer's events (command 144) posted so far, as (code, lParam) pairs.
    std::vector<std::pair<WORD, LPARAM>> Events() {
        std::vector<std::pair<WORD, LPARAM>> events;
        for (const MSG& msg : m_window->TakeCommands()) {
            if (LOWORD(msg.wParam) == RendererEvent::kCommand)
                events.emplace_back(HIWORD(msg.wParam), msg.lParam);
        }
        return events;
    }

    bool m_comStarted = false;
    std::unique_ptr<TestSupport::PixelWindow> m_window;
    std::unique_ptr<DrawDevice> m_device;
};
