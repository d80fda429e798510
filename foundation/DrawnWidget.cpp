/*
 * Keeps the Direct2D target, brushes and icon of a widget and runs its paint cycle. OnCreate
 * starts RunResourceProcedure, which makes the resources, applies the stored settings and asks for
 * a repaint; until then the setters only store values and DrawFrame does nothing. Afterwards each
 * DrawFrame first calls MakeTargetIfMissing, so a target lost in EndDraw is replaced at the next
 * draw. m_lock guards the target and what was made from it. It is a critical section that its
 * owning thread may enter again, and methods here call each other with it held.
 */
#include "foundation/DrawnWidget.h"

#include "foundation/BitmapLoading.h"
#include "foundation/GraphicsFactories.h"
#include "foundation/Log.h"

using Vesko::WindowApiHelpers::IWindow;
using Vesko::WindowApiHelpers::IWindowMessageHandler;
using Vesko::WindowApiHelpers::WindowMessageHandler;

DrawnWidget::DrawnWidget(D2D1_RENDER_TARGET_TYPE targetType, D2D1_PRESENT_OPTIONS presentOptions)
    : m_targetType(targetType), m_presentOptions(presentOptions) {
    // A manual-reset event, so once set it stays set for every later wait.
    m_readyEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// --- resources ---------------------------------------------------------------------------

HRESULT DrawnWidget::OnCreate() {
    WidgetSupport::StartResourceThread<DrawnWidget, &DrawnWidget::RunResourceProcedure>(
        static_cast<IWindowMessageHandler*>(this), this, m_readyEvent.Get());
    return S_OK;
}

void DrawnWidget::RunResourceProcedure() {
    if (SUCCEEDED(MakeIndependentResources()))
        MakeTargetIfMissing();
    // Set even when a step above failed, so that DrawFrame can try again. It must come before the
    // repaint request, as a paint that finds the resources not made draws nothing.
    m_resourcesMade.store(true);
    ApplyStoredSettings();
    // A paint that came before the resources existed drew nothing: have it done again.
    WidgetSupport::InvalidateWidget(this);
    // Signalled last: whoever waits for it finds the settings applied.
    SetEvent(m_readyEvent.Get());
}

HRESULT DrawnWidget::MakeIndependentResources() {
    return GetD2DFactory(m_d2dFactory.ReleaseAndGetAddressOf());
}

HRESULT DrawnWidget::MakeTargetIfMissing() {
    bool haveTarget = false;
    {
        CritSecGuard guard(m_lock);
        haveTarget = m_renderTarget != nullptr;
    }
    if (!haveTarget) {
        if (!m_d2dFactory) {
            LOG_AT_HERE("m_d2dFactory==NULL");
            return E_POINTER;
        }
        ComPointer<ID2D1HwndRenderTarget> target;
        // The target is made into a local pointer without holding m_lock. Two threads can get this
        // far together, so m_renderTarget is tested again under the lock; the target that comes
        // second is released with its local pointer.
        const HRESULT hr = WidgetSupport::CreateWidgetRenderTarget(m_d2dFactory, this, m_targetType, m_presentOptions,
                                                                   target.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            LOG_AT_HERE("m_renderTarget==NULL hr = %x", static_cast<unsigned>(hr));
            return hr;
        }
        CritSecGuard guard(m_lock);
        if (!m_renderTarget) {
            m_renderTarget = target;
            HRESULT made = m_renderTarget->CreateSolidColorBrush(m_borderColor, m_borderBrush.ReleaseAndGetAddressOf());
            if (SUCCEEDED(made))
                made = m_renderTarget->CreateSolidColorBrush(m_textColor, m_textBrush.ReleaseAndGetAddressOf());
            if (SUCCEEDED(made))
                made = MakeTargetResources();
            // The target stays in place although a brush is missing, so PaintFace has to test its
            // brushes for null.
            if (FAILED(made))
                return made;
        }
    }
    // The icon belongs to the render target: after the target was made again it is loaded
    // again, from its file or else from its resource.
    CritSecGuard guard(m_lock);
    if (m_iconBitmap)
        return S_OK;
    // With no icon file set, LoadIconFile returns S_OK and leaves the bitmap null, which leads on
    // to the resource. A file that fails to load returns its error instead, and the resource is
    // not tried.
    HRESULT hr = LoadIconFile();
    if (SUCCEEDED(hr) && !m_iconBitmap)
        hr = LoadIconResource();
    return hr;
}

HRESULT DrawnWidget::OnDestroy() {
    // The target draws into this window only; what it has been given to show is let go while
    // the window still exists, rather than whenever the widget itself is freed.
    DiscardTarget();
    return S_OK;
}

void DrawnWidget::DiscardTarget() {
    CritSecGuard guard(m_lock);
    m_renderTarget = nullptr;
    // What the lost target made cannot be drawn on its successor.
    m_iconBitmap = nullptr;
    m_borderBrush = nullptr;
    m_textBrush = nullptr;
    // Still under m_lock, so no other thread can paint with a derived class's brushes while they
    // are dropped.
    DropTargetResources();
}

// --- icon --------------------------------------------------------------------------------

HRESULT DrawnWidget::KeepIconResource(UINT id) {
    {
        CritSecGuard guard(m_lock);
        m_iconResourceId = id;
        // The load methods keep a bitmap that is already there, so the old one must go for the new
        // icon to appear.
        m_iconBitmap = nullptr;
    }
    // Before the resources are made the id is only kept; MakeTargetIfMissing loads the icon later.
    return ResourcesMade() ? LoadIconResource() : S_OK;
}

HRESULT DrawnWidget::KeepIconFile(std::wstring path) {
    {
        CritSecGuard guard(m_lock);
        m_iconFile = std::move(path);
        m_iconBitmap = nullptr;
    }
    return ResourcesMade() ? LoadIconFile() : S_OK;
}

HRESULT DrawnWidget::LoadIconResource() {
    CritSecGuard guard(m_lock);
    if (!m_renderTarget || m_iconResourceId == 0)
        return S_OK;
    if (!m_iconBitmap) {
        const HRESULT hr =
            LoadBitmapFromResource(m_renderTarget, m_iconResourceId, L"PNG", m_iconBitmap.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
    }
    // Also reached when the bitmap was loaded earlier, so the call then just places the icon
    // again.
    PlaceIcon();
    return S_OK;
}

HRESULT DrawnWidget::LoadIconFile() {
    CritSecGuard guard(m_lock);
    if (!m_renderTarget || m_iconFile.empty())
        return S_OK;
    if (!m_iconBitmap) {
        const HRESULT hr =
            LoadBitmapFromFileScaled(m_renderTarget, m_iconFile.c_str(), m_iconBitmap.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
    }
    PlaceIcon();
    return S_OK;
}

// --- colours -----------------------------------------------------------------------------

HRESULT DrawnWidget::SetBorderBrushColor(const D2D1_COLOR_F& color) {
    return SetBrushColor(color, &m_borderColor, &m_borderBrush);
}

HRESULT DrawnWidget::SetTextBrushColor(const D2D1_COLOR_F& color) {
    return SetBrushColor(color, &m_textColor, &m_textBrush);
}

// Keeps `color` in *kept and gives it to *brush: the brush is made with it on the next render
// target, or now on the present one.
HRESULT DrawnWidget::SetBrushColor(const D2D1_COLOR_F& color, D2D1_COLOR_F* kept,
                                   ComPointer<ID2D1SolidColorBrush>* brush) {
    CritSecGuard guard(m_lock);
    *kept = color;
    if (!m_renderTarget)
        return S_OK;
    if (*brush) {
        (*brush)->SetColor(color);
        return S_OK;
    }
    // The target exists but the brush does not, as after a failed creation; this makes it with the
    // new colour.
    return m_renderTarget->CreateSolidColorBrush(color, brush->ReleaseAndGetAddressOf());
}

// --- drawing -----------------------------------------------------------------------------

HRESULT DrawnWidget::DrawFrame() {
    if (!ResourcesMade())
        return S_OK;
    HRESULT hr = MakeTargetIfMissing();
    bool haveTarget = false;
    bool occluded = false;
    {
        CritSecGuard guard(m_lock);
        haveTarget = m_renderTarget != nullptr;
        // Having a target is enough to draw: a failed icon load must not cost the whole frame.
        if (haveTarget)
            hr = S_OK;
        // An occluded window is not drawn; FinishDraw is told so below.
        occluded = haveTarget && (m_renderTarget->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED) != 0;
        if (haveTarget && !occluded) {
            m_renderTarget->BeginDraw();
            m_renderTarget->Clear(m_backgroundColor);
            PaintFace(m_renderTarget->GetSize());
            hr = WidgetSupport::AfterEndDraw(m_renderTarget->EndDraw());
            // DiscardTarget enters m_lock a second time on this thread. The next DrawFrame then
            // makes a new target, brushes and icon.
            if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET))
                DiscardTarget();
        }
    }
    // With no target, hr is still the result of MakeTargetIfMissing, so this line reports that
    // failure too.
    if (FAILED(hr))
        LOG_AT_HERE("EndDraw Failed hr = %x", static_cast<unsigned>(hr));
    // m_lock has been released by this point.
    return m_repaint.FinishDraw(hr, haveTarget, occluded, this);
}

HRESULT DrawnWidget::OnRender() {
    return m_repaint.PaintResult(DrawFrame());
}

HRESULT DrawnWidget::OnSize(UINT width, UINT height) {
    CritSecGuard guard(m_lock);
    if (!m_renderTarget)
        return S_OK;
    // Resize keeps the target with its brushes and bitmap. Only the icon's place depends on the
    // size, and it is worked out again even if Resize fails.
    const HRESULT hr = m_renderTarget->Resize(D2D1::SizeU(width, height));
    PlaceIcon();
    return hr;
}

// --- tooltip -----------------------------------------------------------------------------

HRESULT DrawnWidget::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The tooltip is tried first; a message it does not take goes on to the base class.
    if (WidgetSupport::PlaceToolTip(this, message, lParam))
        return S_FALSE; // the tooltip has been placed
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}
