#pragma once
// Text: the passive label of the bars: an optional small icon at the left and one text layout,
// drawn with Direct2D and DirectWrite in its own child window. A transient message of at most
// two lines disappears by itself after about three seconds.

#include <d2d1.h>
#include <dwrite.h>

#include <string>

#include "foundation/ComPointer.h"
#include "foundation/DrawnWidget.h"
#include "foundation/IText.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"

class Text : public IText, public IInitializable, public DrawnWidget {
public:
    using Interfaces = InterfaceList<IText, Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // Seconds (timer ticks) a transient message stays.
    static constexpr unsigned kMessageTicks = 3;
    static constexpr UINT kMessageTickMs = 1000;

    // IText (the icon, colour and resource steps are DrawnWidget's)
    HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) override { return KeepIconResource(id); }
    // Shows the icon again (after a message hid it) from this file.
    HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) override;
    HRESULT STDMETHODCALLTYPE SetText(std::wstring text) override;
    HRESULT STDMETHODCALLTYPE ShowMessage(std::wstring text, int lineCount) override;
    HRESULT STDMETHODCALLTYPE SetBorderColor(float r, float g, float b, float a) override {
        return SetBorderBrushColor(D2D1::ColorF(r, g, b, a));
    }
    HRESULT STDMETHODCALLTYPE SetTextColor(float r, float g, float b, float a) override {
        return SetTextBrushColor(D2D1::ColorF(r, g, b, a));
    }
    HRESULT STDMETHODCALLTYPE SetFont(const wchar_t* family, IDWriteFontCollection* collection,
                                      DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
                                      float size, const wchar_t* locale) override;
    HRESULT STDMETHODCALLTYPE Draw() override { return DrawFrame(); }
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override { return MakeTargetIfMissing(); }
    HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() override { return MakeIndependentResources(); }
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override {
        DiscardTarget();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadIconFromResource() override { return LoadIconResource(); }
    HRESULT STDMETHODCALLTYPE LoadIconFromFile() override { return LoadIconFile(); }
    HRESULT STDMETHODCALLTYPE CreateTextLayout(std::wstring text) override;

    // IInitializable
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

    // True while a transient message is counting down.
    bool IsMessageShown() const { return m_messageTimer != 0; }
    // The text now laid out (after a message was fitted into two lines, the fitted text).
    std::wstring CurrentText();

protected:
    Text();
    ~Text() override;

    // DrawnWidget: the text format; the icon (while shown) and the text; the text laid out
    // once ready.
    HRESULT MakeIndependentResources() override;
    void PaintFace(D2D1_SIZE_F size) override;
    void ApplyStoredSettings() override;

private:
    static void CALLBACK MessageTimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void OnMessageTick();
    void StopMessageTimer();
    // Keeps `text` and lays it out on the present render target, without drawing; *laidOut
    // tells whether there was a target to lay it out on (else E_FAIL).
    HRESULT LayOutText(std::wstring text, bool* laidOut);

    D2D1_RECT_F m_iconRect;
    int m_lineCount = 1;
    std::wstring m_text; // guarded by m_lock
    float m_fontSize;
    D2D1_POINT_2F m_textOrigin; // guarded by m_lock
    float m_marginX;
    float m_marginY;
    D2D1_COLOR_F m_normalColor;
    ComPointer<IDWriteFactory> m_dwriteFactory;
    float m_iconOpacity = 1.0f;
    ComPointer<IDWriteTextFormat> m_textFormat; // guarded by m_lock
    ComPointer<IDWriteTextLayout> m_textLayout; // guarded by m_lock
    UINT_PTR m_messageTimer = 0;                // user-interface thread only
    unsigned m_tickCount = 0;                   // user-interface thread only
    bool m_iconShown = false;                   // guarded by m_lock
};
