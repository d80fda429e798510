/*
 * Lays out and draws a label with an optional icon, and shows messages that vanish after a few
 * timer ticks. SetText and ShowMessage store the text, build a DirectWrite layout for the current
 * render target, work out its origin and draw. PaintFace then uses only the stored layout, icon
 * and origin. m_lock guards the text, format, layout and origin, while the timer fields belong to
 * the user-interface thread. A running timer is tied to its label through a table whose reference
 * keeps the label alive until StopMessageTimer removes it.
 */
#include "foundation/Text.h"

#include <algorithm>
#include <vector>

#include "foundation/DisplayScaling.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Log.h"

using Vesko::WindowApiHelpers::IWindow;

namespace {

// The labels whose message timers run, found by timer id. Each entry holds a reference, so a
// label lives at least until its timer has been killed. User-interface thread only.
struct MessageTimer {
    UINT_PTR id;
    ComPointer<IText> label;
};

// Built on first use, so it does not depend on the order in which static objects are constructed.
std::vector<MessageTimer>& MessageTimers() {
    static std::vector<MessageTimer> timers;
    return timers;
}

} // namespace

Text::Text() : DrawnWidget(D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1_PRESENT_OPTIONS_IMMEDIATELY) {
    // All lengths are divided by the scale. At a scale of 2 the margins are 2 and 4, the icon
    // rectangle runs from (2, 4) to (14, 16) and the font size is 5.5.
    const float scale = GetUiScale();
    m_marginX = 4.0f / scale;
    m_marginY = 8.0f / scale;
    m_iconRect = D2D1::RectF(m_marginX, m_marginY, m_marginX + 24.0f / scale, m_marginY + 24.0f / scale);
    m_fontSize = 11.0f / scale;
    m_textOrigin = D2D1::Point2F(m_marginX, m_marginY);
    m_normalColor = D2D1::ColorF(236 / 255.0f, 236 / 255.0f, 236 / 255.0f, 1.0f);
    m_backgroundColor = m_normalColor;
}

Text::~Text() = default;

HRESULT Text::Initialize() {
    m_backgroundColor = m_normalColor;
    return S_OK;
}

std::wstring Text::CurrentText() {
    CritSecGuard guard(m_lock);
    return m_text;
}

// --- resources ---------------------------------------------------------------------------

void Text::ApplyStoredSettings() {
    // Laid out only: the window's thread draws it with the paint that follows.
    bool laidOut = false;
    LayOutText(CurrentText(), &laidOut);
}

HRESULT Text::MakeIndependentResources() {
    HRESULT hr = DrawnWidget::MakeIndependentResources();
    if (SUCCEEDED(hr))
        hr = GetDWriteFactory(m_dwriteFactory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    CritSecGuard guard(m_lock);
    // A format already chosen through SetFont is kept; Arial is only the default.
    if (!m_textFormat) {
        hr = m_dwriteFactory->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, m_fontSize, L"en-us",
                                               m_textFormat.ReleaseAndGetAddressOf());
    }
    return hr;
}

HRESULT Text::CreateTextLayout(std::wstring text) {
    CritSecGuard guard(m_lock);
    if (m_dwriteFactory && !text.empty() && m_textFormat && m_renderTarget) {
        // An icon takes its right edge and one more margin off the width. At a scale of 1 a target
        // 200 wide leaves 200 - 28 - 4 = 168. The result is held at zero or above because
        // DirectWrite refuses a negative width.
        float width = m_renderTarget->GetSize().width;
        if (m_iconBitmap)
            width = width - m_iconRect.right - m_marginX;
        ComPointer<IDWriteTextLayout> layout;
        HRESULT hr = m_dwriteFactory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), m_textFormat,
                                                       std::max(width, 0.0f), 30.0f / GetUiScale(),
                                                       layout.ReleaseAndGetAddressOf());
        m_textLayout = layout;
        return hr;
    }
    // Empty text, or a missing factory, format or target, clears the old layout and still counts
    // as success. Callers must therefore test m_textLayout before using it.
    m_textLayout = nullptr;
    return S_OK;
}

// --- properties --------------------------------------------------------------------------

HRESULT Text::SetIconFile(std::wstring path) {
    {
        CritSecGuard guard(m_lock);
        m_iconShown = true;
    }
    return KeepIconFile(std::move(path));
}

HRESULT Text::SetFont(const wchar_t* family, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                      DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, float size, const wchar_t* locale) {
    // Lets a font be set before MakeIndependentResources has run.
    if (!m_dwriteFactory) {
        HRESULT hr = GetDWriteFactory(m_dwriteFactory.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
    }
    ComPointer<IDWriteTextFormat> format;
    HRESULT hr = m_dwriteFactory->CreateTextFormat(family, collection, weight, style, stretch, size, locale,
                                                   format.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // The new format is stored only once it exists, so a failed call keeps the old one. A layout
    // already made keeps its font until the text is laid out again.
    CritSecGuard guard(m_lock);
    m_textFormat = format;
    return S_OK;
}

HRESULT Text::SetText(std::wstring text) {
    bool laidOut = false;
    const HRESULT hr = LayOutText(std::move(text), &laidOut);
    // Draws even when the layout failed, as long as there was a render target; without one there
    // is nothing to draw on.
    if (laidOut)
        Draw();
    return hr;
}

HRESULT Text::LayOutText(std::wstring text, bool* laidOut) {
    {
        CritSecGuard guard(m_lock);
        // Stored before the target is checked, so a text set too early is kept and
        // ApplyStoredSettings can lay it out later.
        m_text = text;
        // Must come before CreateTextLayout, which would otherwise narrow the text to leave room
        // for the icon.
        m_iconBitmap = nullptr;
        m_iconShown = true;
        if (!m_renderTarget)
            return E_FAIL;
    }
    *laidOut = true;
    HRESULT hr = CreateTextLayout(std::move(text));
    CritSecGuard guard(m_lock);
    // The lock was released in between, so the target is checked again.
    const float height = m_renderTarget ? m_renderTarget->GetSize().height : 0.0f;
    DWRITE_TEXT_METRICS metrics = {};
    if (SUCCEEDED(hr) && m_textLayout)
        hr = m_textLayout->GetMetrics(&metrics);
    // Centres the text vertically: a target 40 high and a text 16 high give an origin at 12.
    m_textOrigin = D2D1::Point2F(m_marginX, (height - metrics.height) / 2.0f);
    return hr;
}

HRESULT Text::ShowMessage(std::wstring text, int lineCount) {
    {
        CritSecGuard guard(m_lock);
        if (!m_renderTarget)
            return E_FAIL;
    }
    m_lineCount = lineCount;
    if (!text.empty()) {
        {
            CritSecGuard guard(m_lock);
            m_text = text;
        }
        HRESULT hr = CreateTextLayout(text);
        CritSecGuard guard(m_lock);
        DWRITE_TEXT_METRICS metrics = {};
        // A missing layout is treated as a failure here, which leads to the estimated position
        // further down.
        if (SUCCEEDED(hr))
            hr = m_textLayout ? m_textLayout->GetMetrics(&metrics) : E_FAIL;
        // At most two lines: a wrapped description is cut to the length of the second line.
        const size_t lineFeed = text.rfind(L'\n');
        // Splits after the last line feed. The head keeps that line feed, so joining the two parts
        // gives back the whole text.
        const std::wstring head = lineFeed == std::wstring::npos ? std::wstring() : text.substr(0, lineFeed + 1);
        const std::wstring tail = lineFeed == std::wstring::npos ? text : text.substr(lineFeed + 1);
        if (SUCCEEDED(hr) && metrics.lineCount > 2) {
            std::vector<DWRITE_LINE_METRICS> lines(metrics.lineCount);
            UINT32 actual = 0;
            hr = m_textLayout->GetLineMetrics(lines.data(), static_cast<UINT32>(lines.size()), &actual);
            if (SUCCEEDED(hr) && actual > 2) {
                // Three characters make room for the dots. With a one-line head and a second line
                // of 40 characters, 37 of the tail are kept and the line is 40 long again. The
                // test avoids unsigned wrap-around on very short lines.
                const size_t keep = lines[1].length > 3 ? lines[1].length - 3 : 0;
                m_text = head + tail.substr(0, keep) + L"...";
                // Takes m_lock again while this method already holds it, so the lock must allow
                // re-entry by the same thread.
                hr = CreateTextLayout(m_text);
            }
        }
        const float height = m_renderTarget ? m_renderTarget->GetSize().height : 0.0f;
        const float x = m_iconRect.right + m_marginX;
        if (SUCCEEDED(hr))
            m_textOrigin = D2D1::Point2F(x, (height - 30.0f / GetUiScale()) / 2.0f);
        else
            m_textOrigin = D2D1::Point2F(x, (height - m_lineCount * m_fontSize) / 2.0f);
    }
    Draw();
    // Ends an earlier countdown first. Otherwise its id would be overwritten and its table entry
    // left behind, and the new message would not get its full time.
    StopMessageTimer();
    // Without a window Windows picks the timer id itself and the callback gets no object pointer,
    // hence the table. The ticks arrive through the message loop of the calling thread.
    m_messageTimer = SetTimer(nullptr, 0, kMessageTickMs, &Text::MessageTimerProc);
    if (m_messageTimer != 0)
        MessageTimers().push_back({m_messageTimer, ComPointer<IText>(static_cast<IText*>(this))});
    return S_OK;
}

// --- transient message -------------------------------------------------------------------

void Text::StopMessageTimer() {
    // Reset even when no timer runs, so the next message starts counting from zero.
    m_tickCount = 0;
    if (m_messageTimer == 0)
        return;
    KillTimer(nullptr, m_messageTimer);
    const UINT_PTR id = m_messageTimer;
    m_messageTimer = 0;
    auto& timers = MessageTimers();
    auto it = std::find_if(timers.begin(), timers.end(), [id](const MessageTimer& t) { return t.id == id; });
    if (it != timers.end()) {
        // Keep the label alive until this call is done with it.
        ComPointer<IText> keep = it->label;
        timers.erase(it);
    }
}

void CALLBACK Text::MessageTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto& timers = MessageTimers();
    auto it = std::find_if(timers.begin(), timers.end(), [id](const MessageTimer& t) { return t.id == id; });
    if (it == timers.end()) {
        KillTimer(nullptr, id); // a timer nobody owns any more
        return;
    }
    // OnMessageTick may remove the table's reference and goes on to draw, so this one must hold
    // the label until it returns.
    ComPointer<IText> keep = it->label;
    static_cast<Text*>(keep.Get())->OnMessageTick();
}

void Text::OnMessageTick() {
    // With three ticks of 1000 ms the first two calls only count; the third clears the message.
    if (++m_tickCount < kMessageTicks)
        return;
    {
        CritSecGuard guard(m_lock);
        m_iconBitmap = nullptr;
        m_textLayout = nullptr;
        m_iconShown = false;
    }
    // Stopped before drawing, so IsMessageShown is already false during the repaint.
    StopMessageTimer();
    Draw();
}

HRESULT Text::OnDestroy() {
    // Releases the table's reference now; otherwise a destroyed window's label would stay alive
    // and keep getting ticks.
    StopMessageTimer();
    return DrawnWidget::OnDestroy();
}

// --- drawing -----------------------------------------------------------------------------

void Text::PaintFace(D2D1_SIZE_F) {
    // After a message has expired both the icon and the layout are gone, and neither part is
    // drawn.
    if (m_iconBitmap && m_iconShown)
        m_renderTarget->DrawBitmap(m_iconBitmap, m_iconRect, m_iconOpacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_textLayout && m_textBrush)
        m_renderTarget->DrawTextLayout(m_textOrigin, m_textLayout, m_textBrush);
}
