#pragma once
// A work area of a 1920 × 1080 canvas shown in a 960 × 540 window (two canvas pixels per window
// pixel), with scripted pointer sessions and pixel reads of the composed output frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawDeviceToolsAccess.h"
#include "TestFrames.h"
#include "WorkAreaFixture.h"
#include "drawing/AnnotationKind.h"

class ToolsTest : public WorkAreaTest {
public:
    enum class Input { Mouse, Pen };
    enum class Action { Down, Move, Up };
    struct Step {
        Action action;
        float x, y; // window pixels
    };

protected:
    void OpenCanvas(UINT32 frameWidth = 1920, UINT32 frameHeight = 1080) {
        m_device.reset();
        m_window.reset();
        m_outputReady = false;
        Open(960, 540, frameWidth, frameHeight);
        // A 16:9 frame fills the window: two canvas pixels per window pixel.
        if (frameWidth * 9 == frameHeight * 16) {
            ASSERT_FLOAT_EQ(2.0f, Tools().PointerScale());
        }
    }

    DrawDeviceToolsAccess Tools() { return DrawDeviceToolsAccess(*m_device); }

    // Runs the steps with the mouse, or with the pen (cursor "Pen", or "Eraser").
    void Run(const std::vector<Step>& steps, Input input = Input::Mouse, const wchar_t* penName = L"Pen") {
        for (const Step& s : steps) {
            if (input == Input::Mouse) {
                if (s.action == Action::Down)
                    m_device->OnMouseDown(s.x, s.y);
                else if (s.action == Action::Move)
                    m_device->OnMouseMove(s.x, s.y);
                else
                    m_device->OnMouseUp(s.x, s.y);
            } else {
                if (s.action == Action::Down)
                    m_device->OnStylusDown(s.x, s.y, penName);
                else if (s.action == Action::Move)
                    m_device->OnStylusMove(s.x, s.y, penName);
                else
                    m_device->OnStylusUp(s.x, s.y, penName);
            }
        }
    }

    // A press at (x0, y0), moves in a straight line in `moves` steps to (x1, y1), release.
    static std::vector<Step> Drag(float x0, float y0, float x1, float y1, int moves = 4) {
        std::vector<Step> steps{{Action::Down, x0, y0}};
        for (int i = 1; i <= moves; ++i)
            steps.push_back({Action::Move, x0 + (x1 - x0) * i / moves, y0 + (y1 - y0) * i / moves});
        steps.push_back({Action::Up, x1, y1});
        return steps;
    }

    // Draws a shape with the tool and commits it (by choosing no tool).
    void DrawShape(int tool, float x0, float y0, float x1, float y1) {
        m_device->SetTool(tool);
        Run(Drag(x0, y0, x1, y1));
        m_device->SetTool(AnnotationKind::None);
    }

    // The composed output, at half the canvas size, as 0xRRGGBB at a canvas point.
    unsigned OutputPixel(int x, int y) {
        if (!m_outputReady) {
            EXPECT_EQ(S_OK, m_device->SetOutputSize(960, 540));
            m_outputReady = true;
        }
        int width = 0, height = 0;
        const BYTE* pixels = m_device->ComposeOutputFrame(&width, &height);
        x /= 2;
        y /= 2;
        if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
            return 0xDEADBEEF;
        return TestFrames::PixelRgb(pixels + (static_cast<size_t>(y) * width + x) * 4);
    }

    // Output pixels near `rgb` in a canvas rectangle (one composition, every other pixel).
    int CountNearInOutput(unsigned rgb, int left, int top, int right, int bottom, int tolerance = 60) {
        OutputPixel(0, 0);
        int width = 0, height = 0;
        const BYTE* pixels = m_device->ComposeOutputFrame(&width, &height);
        int count = 0;
        for (int y = top / 2; pixels && y < bottom / 2 && y < height; ++y) {
            for (int x = left / 2; x < right / 2 && x < width; ++x) {
                if (Near(TestFrames::PixelRgb(pixels + (static_cast<size_t>(y) * width + x) * 4), rgb, tolerance))
                    ++count;
            }
        }
        return count;
    }

    static bool Near(unsigned actual, unsigned expected, int tolerance = 24) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
            if (a - e > tolerance || e - a > tolerance)
                return false;
        }
        return true;
    }

    // The codes of the renderer events posted since the last call, in order.
    std::vector<std::pair<WORD, LPARAM>> HistoryEvents() {
        std::vector<std::pair<WORD, LPARAM>> kept;
        for (const auto& e : Events()) {
            if (e.first == RendererEvent::UndoAvailable || e.first == RendererEvent::RedoAvailable)
                kept.push_back(e);
        }
        return kept;
    }

    static constexpr unsigned kBlue = 0x0000FF;  // the default line colour
    static constexpr unsigned kPink = 0xFFB6C1;  // the default fill colour
    static constexpr unsigned kBlack = 0x000000; // the default page colour

    bool m_outputReady = false;
};
