/*
 * Lays out the mode buttons, the About button and the tip label, and handles what arrives from
 * them and from the engines. A click on a mode button travels from OnCommand to OnModeButton,
 * which asks the main window and moves the selection according to the answer. A tip travels from
 * OnCommand to ShowTip, which keeps a copy in m_tip, and on to ShowKeptTip, which tries to display
 * it. If the label refuses, a window timer brings control back through OnMessageReceived until the
 * tip is shown or the tries run out; m_tipChecksLeft holds the state of that wait.
 */
#include "app/WindowTopBar.h"

#include <optional>
#include <utility>

#include "app/AboutDialog.h"
#include "app/BarSupport.h"
#include "app/CommandCodes.h"
#include "foundation/DisplayScaling.h"
#include "foundation/IText.h"
#include "foundation/Log.h"

using namespace BarSupport;
using Vesko::WindowApiHelpers::IWindow;

namespace {

// OnCreate picks these rows by index, so their order matters. The buttons touch without gaps: 10 +
// 136 = 146 and 146 + 136 = 282.
const WidgetRow TopBarControls[] = {
    {{L"LiveMode", 10, 5, 136, 40},
     WidgetKind::Button,
     L"00t-ip-TwH.ibShadowedToolTip",
     L"Resources\\button_livemode.png"},
    {{L"PlaybackMode", 146, 5, 136, 40},
     WidgetKind::Button,
     L"vvo-0d-bhW.ibShadowedToolTip",
     L"Resources\\button_playbackmode.png"},
    {{L"DrawingMode", 282, 5, 136, 40},
     WidgetKind::Button,
     L"5ou-K1-KaT.ibShadowedToolTip",
     L"Resources\\button_drawingmode.png"},
};

// The About button and the tip label are anchored to the bar's right edge.
constexpr int kAboutWidth = 136;
constexpr int kTipWidth = 180;
constexpr int kRowHeight = 40;
constexpr int kRowTop = 5;
const wchar_t kAboutTooltip[] = L"hDA-Uf-iZB.ibShadowedToolTip";
const wchar_t kAboutIcon[] = L"Resources\\About.png";
// The high word the mode codes carry.
constexpr WORD kModeCommandHigh = 4;
// A tip the label could not show yet is tried again every 100 ms, for up to 30 s: at start-up
// the work area goes first, and the bars' widgets make their drawing targets after it.
constexpr UINT_PTR kTipTimer = 1;
constexpr UINT kTipTimerMs = 100;
constexpr int kTipChecks = 300;

} // namespace

HRESULT WindowTopBar::OnMouseEnter(D2D1_POINT_2F) {
    return ShowArrowCursor();
}

HRESULT WindowTopBar::OnCreate() {
    HRESULT hr = BuildWidget(this, TopBarControls[0], &m_liveModeButton);
    if (SUCCEEDED(hr)) {
        // The live button is marked as selected without a command to the main window, so the bar
        // starts out with a selection that the next mode change can clear.
        m_selectedModeButton = WidgetAs<IButton>(m_liveModeButton);
        hr = m_selectedModeButton ? m_selectedModeButton->SetState(ButtonStateSelected) : E_NOINTERFACE;
    }
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, TopBarControls[1], &m_playbackModeButton);
    if (SUCCEEDED(hr))
        hr = BuildWidget(this, TopBarControls[2], &m_drawingModeButton);
    if (FAILED(hr))
        return hr;

    const float s = GetUiScale();
    int width = 0, height = 0;
    if (m_window)
        m_window->GetSize(&width, &height);
    // For a width of 1920 and a scale of 1, the About button starts at 1920 - 136 - 7.25 = 1776
    // after the cut to int, and the tip label at 1546.
    const float right = static_cast<float>(width) * s;
    const WidgetRow about = {
        {L"About", static_cast<int>(right - kAboutWidth - 7.25f), kRowTop, kAboutWidth, kRowHeight},
        WidgetKind::Button,
        kAboutTooltip,
        kAboutIcon};
    hr = BuildWidget(this, about, &m_aboutButton);
    if (SUCCEEDED(hr)) {
        const float tipX = right - kAboutWidth - 7.25f - 40.0f - 5.0f - 5.0f - kTipWidth;
        const WidgetRow tip = {
            {L"Tip", static_cast<int>(tipX), kRowTop, kTipWidth, kRowHeight}, WidgetKind::Text, nullptr, nullptr};
        hr = BuildWidget(this, tip, &m_tipLabel);
    }
    return hr;
}

HRESULT WindowTopBar::OnSize(UINT, UINT) {
    if (!m_window)
        return E_NOTIMPL;
    const float s = GetUiScale();
    int width = 0, height = 0;
    m_window->GetSize(&width, &height);
    // These stay 0 when there is no About button, and the label then moves right into the free
    // space.
    int aboutWidth = 0, aboutHeight = 0;
    if (m_aboutButton) {
        m_aboutButton->GetSize(&aboutWidth, &aboutHeight);
        m_aboutButton->SetPosition(static_cast<int>(static_cast<double>(width - aboutWidth) - 7.25 / s),
                                   static_cast<int>(static_cast<float>((height - aboutHeight) / 2) / s));
    }
    if (m_tipLabel) {
        int tipWidth = 0, tipHeight = 0;
        m_tipLabel->GetSize(&tipWidth, &tipHeight);
        // With a width of 1920, a scale of 1, an About width of 136 and a tip width of 180, the
        // label starts at 1586 and ends at 1766, ten units before the About button at 1776.
        m_tipLabel->SetPosition(static_cast<int>(static_cast<double>(width - aboutWidth - tipWidth) - 17.25 / s),
                                static_cast<int>(static_cast<float>((height - tipHeight) / 2) / s));
    }
    // The default processing continues.
    return E_NOTIMPL;
}

HRESULT WindowTopBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND main = MainWindowOf(this);
    if (LOWORD(wParam) == ToolbarCommand::EngineNotification) {
        if (HIWORD(wParam) == EngineNotification::ShowTip)
            ShowTip(lParam);
        return S_OK;
    }

    IWindow* sender = reinterpret_cast<IWindow*>(lParam);
    ComPointer<IButton> senderButton = WidgetAs<IButton>(sender);
    if (FindSender(lParam, {m_aboutButton}) == 0) {
        // The dialog is modal and the call returns only when it closes, so the button gets its
        // normal look back first.
        SetButtonState(sender, ButtonStateNormal);
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAboutDialogId), main, AboutDialogProc,
                        reinterpret_cast<LPARAM>(this));
    } else if (FindSender(lParam, {m_tipLabel}) == 0) {
        // The label takes no clicks.
    } else if (senderButton && senderButton == m_selectedModeButton.Get()) {
        // A click on the current mode only restores its selected look; no command goes out, so the
        // mode is not requested a second time.
        senderButton->SetState(ButtonStateSelected);
    } else {
        // FindSender answers with the position in this list, so the cases must follow its order.
        switch (FindSender(lParam, {m_liveModeButton, m_playbackModeButton, m_drawingModeButton})) {
        case 0:
            OnModeButton(sender, ToolbarCommand::ModeLive, main, lParam);
            break;
        case 1:
            OnModeButton(sender, ToolbarCommand::ModePlayback, main, lParam);
            break;
        case 2:
            OnModeButton(sender, ToolbarCommand::ModeDrawing, main, lParam);
            break;
        default:
            break;
        }
    }
    return S_OK;
}

void WindowTopBar::OnModeButton(IWindow* sender, WORD code, HWND main, LPARAM lParam) {
    ComPointer<IButton> button = WidgetAs<IButton>(sender);
    if (code == ToolbarCommand::ModeLive) {
        // The live mode is never declined: it is shown selected at once.
        if (m_selectedModeButton)
            m_selectedModeButton->SetState(ButtonStateNormal);
        if (button)
            button->SetState(ButtonStateSelected);
    }
    const LRESULT accepted = SendCommand(main, code, kModeCommandHigh, lParam);
    // Despite the variable's name, 0 is the answer that means yes. Only then does
    // m_selectedModeButton change.
    if (accepted == 0) {
        if (m_selectedModeButton)
            m_selectedModeButton->SetState(ButtonStateNormal);
        if (button) {
            button->SetState(ButtonStateSelected);
            m_selectedModeButton = button;
        }
    } else if (button) {
        // Declined: the clicked button loses its push-in colour, the selection stays.
        button->SetState(ButtonStateNormal);
    }
}

void WindowTopBar::ShowTip(LPARAM lParam) {
    // The record belongs to its sender: the bar shows its own copy, taken whole.
    std::optional<TipInfo> tip = EngineNotification::Unpack<EngineNotification::ShowTip>(lParam);
    if (!tip)
        return;
    m_tip = std::move(*tip);
    // Besides ending the wait for an older tip, this sets the counter to 0, which lets ShowKeptTip
    // start a full new wait for this one.
    StopTipTimer();
    ShowKeptTip();
}

// Runs once for a new tip and again on each timer retry, so it must work from m_tip alone.
void WindowTopBar::ShowKeptTip() {
    ComPointer<IText> label = WidgetAs<IText>(m_tipLabel);
    if (!label)
        return;
    label->SetIconFile(m_tip.iconPath);
    if (SUCCEEDED(label->ShowMessage(m_tip.text, 2))) {
        StopTipTimer();
        return;
    }
    HWND hwnd = nullptr;
    if (m_window)
        m_window->GetWindowHandle(&hwnd);
    // Only the first refusal starts the timer. On a retry the counter is still above 0; setting it
    // again would renew the wait without end. If SetTimer fails the counter stays 0, and no wait
    // is recorded.
    if (m_tipChecksLeft == 0 && hwnd && SetTimer(hwnd, kTipTimer, kTipTimerMs, nullptr))
        m_tipChecksLeft = kTipChecks;
}

void WindowTopBar::StopTipTimer() {
    m_tipChecksLeft = 0;
    HWND hwnd = nullptr;
    if (m_window && SUCCEEDED(m_window->GetWindowHandle(&hwnd)) && hwnd)
        KillTimer(hwnd, kTipTimer);
}

HRESULT WindowTopBar::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_TIMER && wParam == kTipTimer) {
        if (result)
            *result = 0;
        // The counter starts at 300: 299 ticks lower it and try again, and the tick that finds 1
        // logs and gives up. It never reaches 0 by counting, because 0 means that no wait is
        // running. A tick that finds 0 was already queued when the timer was stopped, and is
        // dropped without a log entry.
        if (m_tipChecksLeft <= 1) {
            if (m_tipChecksLeft == 1)
                LOG_AT_HERE("The tip label never became ready; the tip was not shown.");
            StopTipTimer();
            return S_OK;
        }
        --m_tipChecksLeft;
        ShowKeptTip();
        return S_OK;
    }
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}
