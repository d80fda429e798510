#pragma once
// DrawnWidget: what the custom-drawn widgets of the bars (Button and its kin, Slider, Text)
// have in common. Each draws itself with Direct2D into a render target of its own window,
// which a short-lived resource thread makes once the window exists. This base keeps that
// target with the widget's icon (a PNG resource or a file) and draws one frame: the target
// cleared in the background colour, the widget's face, and the end of the draw settled
// against the repaint budget; a lost target is let go with all that was made on it and made
// again by the next draw.
//
// Every drawn widget has a border colour and a text colour, with a brush of each on the
// target. A widget supplies its face (PaintFace) and may add what it makes on a new target
// and lets go with it (MakeTargetResources, DropTargetResources), where its icon goes
// (PlaceIcon) and what it applies once its resources exist (ApplyStoredSettings).
//
// Threads: the user-interface thread, and the resource thread once at the start. m_lock
// guards the render target and everything made on it; the hooks marked "lock held" run with
// it taken. Only the user-interface thread draws: the resource thread makes the target and
// then asks for a paint.

#include <d2d1.h>

#include <atomic>
#include <string>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "foundation/UniqueHandle.h"
#include "foundation/WidgetSupport.h"
#include "foundation/WindowMessageHandler.h"

class DrawnWidget : public WidgetSupport::LayoutChild, public Vesko::WindowApiHelpers::WindowMessageHandler {
public:
    // True once the resource thread is done: the drawing resources made (or given up on) and
    // the settings given before applied.
    bool IsReady() const { return WidgetSupport::IsSignalled(m_readyEvent.Get()); }

    // IWindowMessageHandler
    // Places the tooltip next to the cursor when it shows; everything else as the base does.
    HRESULT STDMETHODCALLTYPE OnMessageReceived(Vesko::WindowApiHelpers::IWindow* window, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT* result) override;
    // Starts the resource thread.
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override { return S_OK; }
    // Lets the render target go with the window it draws into.
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

protected:
    DrawnWidget(D2D1_RENDER_TARGET_TYPE targetType, D2D1_PRESENT_OPTIONS presentOptions);
    ~DrawnWidget() override = default;

    // --- what each widget supplies --------------------------------------------------------

    // The resources that outlive a render target: the Direct2D factory here; a widget that
    // writes text adds its DirectWrite factory and format.
    virtual HRESULT MakeIndependentResources();
    // Lock held, once a new render target is in place and the border and text brushes are
    // made on it: the widget's other brushes.
    virtual HRESULT MakeTargetResources() { return S_OK; }
    // Lock held, when the render target is let go: what MakeTargetResources made.
    virtual void DropTargetResources() {}
    // Lock held, between BeginDraw and EndDraw, on the target cleared in m_backgroundColor;
    // `size` is the target's size in DIPs.
    virtual void PaintFace(D2D1_SIZE_F size) = 0;
    // Lock held, after the icon was loaded or the target resized.
    virtual void PlaceIcon() {}
    // On the resource thread once the resources exist: the settings given before, applied,
    // without drawing (the window's thread draws with the paint asked for next).
    virtual void ApplyStoredSettings() {}

    // --- shared steps ---------------------------------------------------------------------

    // True once the resource thread has made the drawing resources (or given up trying):
    // from then on the widget draws and loads its icon at once.
    bool ResourcesMade() const { return m_resourcesMade.load(); }

    // Makes the window's render target if there is none (outside the lock: making it may
    // wait for the window's thread), then loads an icon that is set but not loaded.
    HRESULT MakeTargetIfMissing();
    // Lets go of the render target, the icon and what the widget made on the target.
    void DiscardTarget();
    // One frame of the face. Fails only without a render target or when the draw fails; an
    // icon that cannot be loaded leaves the face without icon.
    HRESULT DrawFrame();

    // Keeps the icon's resource id or file for the next load; loads it at once when the
    // resources exist.
    HRESULT KeepIconResource(UINT id);
    HRESULT KeepIconFile(std::wstring path);
    // Loads the icon into the render target unless it is loaded, and places it. Nothing to do
    // (no target yet, no icon set) is a success.
    HRESULT LoadIconResource();
    HRESULT LoadIconFile();

    // Keep the colour, for the brush on the present render target and on every later one.
    HRESULT SetBorderBrushColor(const D2D1_COLOR_F& color);
    HRESULT SetTextBrushColor(const D2D1_COLOR_F& color);

    CCritSec m_lock;
    ComPointer<ID2D1Factory> m_d2dFactory;
    ComPointer<ID2D1HwndRenderTarget> m_renderTarget; // guarded by m_lock
    ComPointer<ID2D1Bitmap> m_iconBitmap;             // guarded by m_lock
    UINT m_iconResourceId = 0;                        // guarded by m_lock
    std::wstring m_iconFile;                          // guarded by m_lock
    D2D1_COLOR_F m_backgroundColor = {};
    D2D1_COLOR_F m_borderColor = {0.0f, 0.0f, 0.0f, 1.0f}; // guarded by m_lock
    D2D1_COLOR_F m_textColor = {0.0f, 0.0f, 0.0f, 1.0f};   // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_borderBrush;        // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_textBrush;          // guarded by m_lock
    WidgetSupport::RepaintBudget m_repaint;

private:
    void RunResourceProcedure();
    HRESULT SetBrushColor(const D2D1_COLOR_F& color, D2D1_COLOR_F* kept, ComPointer<ID2D1SolidColorBrush>* brush);

    const D2D1_RENDER_TARGET_TYPE m_targetType;
    const D2D1_PRESENT_OPTIONS m_presentOptions;
    std::atomic<bool> m_resourcesMade{false};
    UniqueKernelHandle m_readyEvent; // manual reset: set when the resource thread is done
};
