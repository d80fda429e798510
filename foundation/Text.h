#pragma once
// Text: the passive label of the bars: an optional small icon at the left and one text layout,
// drawn with Direct2D and DirectWrite in its own child window. A transient message of at most
// two lines disappears by itself after about three seconds.

#include <d2d1.h>
#include <dwrite.h>

#include <string>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/IText.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"
#include "foundation/UniqueHandle.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class Text : public IText,
             public WidgetSupport::LayoutChild,
             public IInitializable,
             public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IText, Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // Seconds (timer ticks) a transient message stays.
    static constexpr unsigned kMessageTicks = 3;
    static constexpr UINT kMessageTickMs = 1000;

    // IText
    HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) override;
    HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) override;
    HRESULT STDMETHODCALLTYPE SetText(std::wstring text) override;
    HRESULT STDMETHODCALLTYPE ShowMessage(std::wstring text, int lineCount) override;
    HRESULT STDMETHODCALLTYPE SetBorderColor(float r, float g, float b, float a) override;
    HRESULT STDMETHODCALLTYPE SetTextColor(float r, float g, float b, float a) override;
    HRESULT STDMETHODCALLTYPE SetFont(const wchar_t* family, IDWriteFontCollection* collection,
                                      DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
                                      float size, const wchar_t* locale) override;
    HRESULT STDMETHODCALLTYPE Draw() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;
    HRESULT STDMETHODCALLTYPE LoadIconFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadIconFromFile() override;
    HRESULT STDMETHODCALLTYPE CreateTextLayout(std::wstring text) override;

    // IInitializable
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override { return S_OK; }

    bool IsReady() const { return WidgetSupport::IsSignalled(m_readyEvent.Get()); }
    // True while a transient message is counting down.
    bool IsMessageShown() const { return m_messageTimer != 0; }
    // The text now laid out (after a message was fitted into two lines, the fitted text).
    std::wstring CurrentText();

protected:
    Text();
    ~Text() override;

private:
    void RunResourceProcedure();
    static void CALLBACK MessageTimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void OnMessageTick();
    void StopMessageTimer();

    D2D1_RECT_F m_iconRect;
    UINT m_iconResourceId = 0; // guarded by m_lock
    std::wstring m_iconFile;   // guarded by m_lock
    int m_lineCount = 1;
    std::wstring m_text; // guarded by m_lock
    float m_fontSize;
    D2D1_POINT_2F m_textOrigin; // guarded by m_lock
    float m_marginX;
    float m_marginY;
    D2D1_COLOR_F m_normalColor;
    D2D1_COLOR_F m_backgroundColor;
    D2D1_COLOR_F m_borderColor;
    D2D1_COLOR_F m_textColor;
    ComPointer<ID2D1HwndRenderTarget> m_renderTarget; // guarded by m_lock
    ComPointer<ID2D1Factory> m_d2dFactory;
    ComPointer<IDWriteFactory> m_dwriteFactory;
    ComPointer<ID2D1SolidColorBrush> m_borderBrush; // guarded by m_lock
    ComPointer<ID2D1Bitmap> m_iconBitmap;           // guarded by m_lock
    float m_iconOpacity = 1.0f;
    ComPointer<ID2D1SolidColorBrush> m_textBrush; // guarded by m_lock
    ComPointer<IDWriteTextFormat> m_textFormat;   // guarded by m_lock
    ComPointer<IDWriteTextLayout> m_textLayout;   // guarded by m_lock
    UINT_PTR m_messageTimer = 0;                  // user-interface thread only
    unsigned m_tickCount = 0;                     // user-interface thread only
    UniqueKernelHandle m_readyEvent;
    bool m_iconShown = false; // guarded by m_lock
    CCritSec m_lock;
    WidgetSupport::RepaintBudget m_repaint;
};
