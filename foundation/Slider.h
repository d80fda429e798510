#pragma once
// Slider: the horizontal value slider of the bars, drawn with Direct2D and DirectWrite in its
// own child window. Dragging reports WM_COMMAND with MAKEWPARAM(phase, value) and the
// slider's IWindow to the parent (phases in ISlider.h).

#include <d2d1.h>
#include <dwrite.h>

#include <string>

#include "foundation/ComPointer.h"
#include "foundation/DrawnWidget.h"
#include "foundation/ISlider.h"
#include "foundation/Initializable.h"
#include "foundation/SharedObject.h"

class Slider : public ISlider, public IInitializable, public DrawnWidget {
public:
    using Interfaces = InterfaceList<ISlider, Vesko::WindowApiHelpers::IWindowLayoutChild, IInitializable,
                                     Vesko::WindowApiHelpers::IWindowMessageHandler>;

    // ISlider (the icon, colour and resource steps are DrawnWidget's)
    HRESULT STDMETHODCALLTYPE SetIconResourceId(UINT id) override { return KeepIconResource(id); }
    HRESULT STDMETHODCALLTYPE SetLabel(std::wstring text) override;
    HRESULT STDMETHODCALLTYPE SetIconFile(std::wstring path) override { return KeepIconFile(std::move(path)); }
    HRESULT STDMETHODCALLTYPE SetMinimum(int value) override;
    HRESULT STDMETHODCALLTYPE SetMaximum(int value) override;
    HRESULT STDMETHODCALLTYPE SetValue(int value) override;
    HRESULT STDMETHODCALLTYPE GetValue(int* value) override;
    HRESULT STDMETHODCALLTYPE SetTicks(int show, int count) override;
    HRESULT STDMETHODCALLTYPE LoadIconFromResource() override { return LoadIconResource(); }
    HRESULT STDMETHODCALLTYPE LoadIconFromFile() override { return LoadIconFile(); }

    // IInitializable
    HRESULT STDMETHODCALLTYPE Initialize() override { return S_OK; }

    // A copy of the label shown over the track.
    std::wstring CurrentLabel();

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return S_OK; }

protected:
    Slider();
    ~Slider() override = default;

    // DrawnWidget: the label's text format; the track and thumb brushes; the track with its
    // thumb, ticks or label (in the text colour); the icon at the left; the value and label
    // once ready.
    HRESULT MakeIndependentResources() override;
    HRESULT MakeTargetResources() override;
    void DropTargetResources() override;
    void PaintFace(D2D1_SIZE_F size) override;
    void PlaceIcon() override { UpdateIconRectangle(); }
    void ApplyStoredSettings() override;

private:
    // The track's measures in DIPs, from the render target's size and the icon.
    struct Geometry {
        float width = 0.0f;     // W
        float height = 0.0f;    // H
        float iconRight = 0.0f; // r
        float pad = 0.0f;       // p
        float step = 0.0f;      // DIPs per value unit; 0 for an empty value range
        float ThumbMin() const { return iconRight + 2.0f * pad; }
        float ThumbMax() const { return width - 2.0f * pad; }
    };
    Geometry CurrentGeometry();
    float TrackY(const Geometry& g) const;

    // Places the thumb for `value` without drawing.
    void PlaceThumb(int value);
    void NotifyParent(WORD phase);
    void DrawPointerThumb(float x, float y, float pad);
    void DrawTicks(const Geometry& g);
    void UpdateIconRectangle();
    // Lock taken: the layout of the label, when there is a label and a text format.
    HRESULT CreateTextLayout();
    // Lock held: the label's layout and, once there is a render target, its place over the track.
    HRESULT PlaceLabel();
    ComPointer<Vesko::WindowApiHelpers::IWindow> Window();

    D2D1_COLOR_F m_thumbOutlineColor;
    D2D1_POINT_2F m_labelOrigin = {0.0f, 0.0f}; // guarded by m_lock
    float m_pad;
    float m_fontSize;
    // Set on the window's thread, applied by the resource thread once it has made the text format.
    std::wstring m_label;  // guarded by m_lock
    float m_thumbX = 0.0f; // guarded by m_lock
    float m_lastPointerY = 0.0f;
    bool m_dragging = false;
    bool m_ticks = false;
    int m_tickCount = 2;
    ComPointer<ID2D1PathGeometry> m_pointerThumb; // guarded by m_lock
    ComPointer<IDWriteFactory> m_dwriteFactory;   // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_leftTrackBrush;  // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_rightTrackBrush; // guarded by m_lock
    ComPointer<ID2D1SolidColorBrush> m_fillBrush;       // guarded by m_lock
    ComPointer<ID2D1EllipseGeometry> m_circularThumb;   // guarded by m_lock
    ComPointer<IDWriteTextFormat> m_textFormat;         // guarded by m_lock
    ComPointer<IDWriteTextLayout> m_textLayout; // guarded by m_lock
    int m_minimum = -50;
    int m_maximum = 50;
    int m_value = 0;
    D2D1_RECT_F m_iconRect = {0.0f, 0.0f, 0.0f, 0.0f}; // guarded by m_lock
    bool m_tickLatch = false;
};
