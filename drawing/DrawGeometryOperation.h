/*
 * Keeps one annotation as a kind and a list of points, and derives the rest from these. AddPoint
 * collects points and rebuilds the geometry, and Finish closes the input. Draw creates whatever
 * brushes and stroke styles are missing and then paints according to the kind. HitTest records in
 * m_editMode and m_handleIndex what was grabbed, and MoveBy reads both to shift or resize the
 * points before building again. The kind should be set first, because paths, bounds, drawing and
 * hit tests all branch on it.
 */
#pragma once
// DrawGeometryOperation: one annotation object. It builds its Direct2D geometry from its
// points, makes its brushes and stroke styles lazily for the target it is drawn into, draws
// itself, shows handles and answers hit tests for moving and resizing. Made through
// SharedObject<DrawGeometryOperation>::Create(IDrawGeometryOperation**).
//
// Threads: drawing, hit tests, the geometry build, ReleaseResources and Finish take m_lock;
// the plain setters and getters rely on the renderer's own lock, under which the renderer
// draws and edits its annotations.

#include <d2d1.h>
#include <dwrite.h>

#include <map>
#include <string>
#include <vector>

#include "drawing/AnnotationGeometry.h"
#include "drawing/IDrawGeometryOperation.h"
#include "foundation/CritSec.h"
#include "foundation/SharedObject.h"

namespace AnnotationGeometry {

// Between Direct2D's points and the geometry's own.
inline PointF ToPoint(D2D1_POINT_2F p) {
    return {p.x, p.y};
}
inline D2D1_POINT_2F ToD2D(PointF p) {
    return D2D1::Point2F(p.x, p.y);
}

} // namespace AnnotationGeometry

class DrawGeometryOperation : public IImageOperation, public IDrawGeometryOperation {
    // Lets the test helper reach the private state.
    friend class DrawDeviceTestAccess;

public:
    using Interfaces = InterfaceList<IImageOperation, IDrawGeometryOperation>;

    DrawGeometryOperation();
    virtual ~DrawGeometryOperation();
    DrawGeometryOperation(const DrawGeometryOperation&) = delete;
    DrawGeometryOperation& operator=(const DrawGeometryOperation&) = delete;

    HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget* target) override;
    HRESULT STDMETHODCALLTYPE ReleaseBrushes() override;
    HRESULT STDMETHODCALLTYPE AddPoint(ID2D1RenderTarget* target, float x, float y) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    HRESULT STDMETHODCALLTYPE SetScale(float scale, ID2D1RenderTarget* target) override;
    HRESULT STDMETHODCALLTYPE RescalePoints(ID2D1RenderTarget* target, float scale, float divisorX,
                                            float divisorY) override;
    HRESULT STDMETHODCALLTYPE SetPictureTargetFlag(ID2D1RenderTarget* target, BOOL onSecond) override;
    HRESULT STDMETHODCALLTYPE SetKind(int kind) override;
    HRESULT STDMETHODCALLTYPE GetKind(int* out) override;
    HRESULT STDMETHODCALLTYPE SetBitmap(ID2D1Bitmap* bitmap) override;
    HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) override;
    HRESULT STDMETHODCALLTYPE SetSelectionBitmap(ID2D1Bitmap* bitmap, const std::wstring& path) override;
    HRESULT STDMETHODCALLTYPE LoadImages(ID2D1RenderTarget* first, ID2D1RenderTarget* second) override;
    HRESULT STDMETHODCALLTYPE GetImagePath(std::wstring* out) override;
    HRESULT STDMETHODCALLTYPE GetBitmap(ID2D1Bitmap** out) override;
    HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget* target, float dx, float dy) override;
    HRESULT STDMETHODCALLTYPE HitTest(ID2D1RenderTarget* target, float x, float y, BOOL arm) override;
    HRESULT STDMETHODCALLTYPE CopyPoints(std::vector<D2D1_POINT_2F>* out) override;
    HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) override;
    HRESULT STDMETHODCALLTYPE TypeChar(WPARAM ch, int repeat) override;
    HRESULT STDMETHODCALLTYPE CopyBoundingPoints(std::vector<D2D1_POINT_2F>* out) override;
    HRESULT STDMETHODCALLTYPE ShowHandles(BOOL show) override;
    HRESULT STDMETHODCALLTYPE SetSelectionTargetFlag(BOOL onFirst) override;
    HRESULT STDMETHODCALLTYPE SetTextFormat(const TextFormatInfo& info) override;
    HRESULT STDMETHODCALLTYPE ReleaseResources() override;
    HRESULT STDMETHODCALLTYPE Finish(ID2D1RenderTarget* target) override;
    HRESULT STDMETHODCALLTYPE GetBounds(std::vector<D2D1_POINT_2F>* out) override;
    HRESULT STDMETHODCALLTYPE SetSize(ID2D1RenderTarget* target, float width, float height) override;

private:
    // Geometry (DrawGeometryOperation_Geometry.cpp).
    HRESULT BuildGeometry(ID2D1RenderTarget* target, bool finished);
    HRESULT BuildPencilPath(ID2D1Factory* factory);
    HRESULT BuildArrow(ID2D1Factory* factory);
    void RecomputeBoundingPoints();
    void RebuildHandles(ID2D1Factory* factory);
    void AddHandle(ID2D1Factory* factory, int index, D2D1_POINT_2F at);
    HRESULT LoadPictureFile(ID2D1RenderTarget* target, const std::wstring& path, ComPointer<ID2D1Bitmap>& slot);
    bool HasDistinctEnds() const;
    bool IsRectangleLike() const;

    // Drawing (DrawGeometryOperation_Draw.cpp).
    HRESULT CreateDeviceResources(ID2D1RenderTarget* target);
    void DrawHandles(ID2D1RenderTarget* target);
    void DrawTextBox(ID2D1RenderTarget* target);
    void DrawPicture(ID2D1RenderTarget* target, ID2D1Bitmap* bitmap);
    bool HitsShape(ID2D1RenderTarget* target, float x, float y, const D2D1_MATRIX_3X2_F& transform);

    // Flat ends and mitred corners serve the outlines of rectangles and ellipses and the text box
    // frame; the round style serves lines and finished pencil strokes.
    ComPointer<ID2D1StrokeStyle> m_flatStrokeStyle;
    ComPointer<ID2D1StrokeStyle> m_roundStrokeStyle;
    // Null until a build has succeeded; Draw and HitTest check for that before using it.
    ComPointer<ID2D1Geometry> m_geometry; // guarded by m_lock
    // Null means that the next Draw makes the brush again from the matching colour, which is how
    // the colour setters take effect.
    ComPointer<ID2D1SolidColorBrush> m_lineBrush;
    ComPointer<ID2D1SolidColorBrush> m_fillBrush;
    ComPointer<IDWriteFactory> m_writeFactory;
    int m_kind = 0;
    // Off-screen bitmap of an unfinished pencil stroke. AddPoint draws just the newest segment
    // into it, so the cost of a point does not grow with the length of the stroke.
    ComPointer<ID2D1BitmapRenderTarget> m_pencilTarget; // guarded by m_lock
    // Separate from m_lineBrush because it is created by m_pencilTarget and not by the target
    // passed to Draw.
    ComPointer<ID2D1SolidColorBrush> m_pencilBrush;     // guarded by m_lock
    ComPointer<ID2D1StrokeStyle> m_pencilStrokeStyle;   // guarded by m_lock
    D2D1_COLOR_F m_lineColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Alpha 0 by default, so shapes are unfilled until SetFillColor is called.
    D2D1_COLOR_F m_fillColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_strokeWidth = 1.0f;
    // Draw uses it as the outline width of an arrow and passes it on when working out the text
    // area of a text box.
    float m_scale = 1.0f;
    // The stroke width Draw last rebuilt the arrow for; a difference from m_strokeWidth triggers a
    // rebuild.
    float m_arrowBuiltWidth = 1.0f;
    ComPointer<ID2D1SolidColorBrush> m_handleBrush;
    ComPointer<ID2D1SolidColorBrush> m_frameBrush;
    // The plain name belongs to the first target of LoadImages and the name ending in 2 to the
    // second. Each is kept apart because a Direct2D bitmap is tied to the target that created it.
    ComPointer<ID2D1Bitmap> m_selectionBitmap;
    ComPointer<ID2D1Bitmap> m_selectionBitmap2;
    ComPointer<ID2D1Bitmap> m_pictureBitmap;
    ComPointer<ID2D1Bitmap> m_pictureBitmap2;
    // Boxes, ellipses and pictures are read from the front and back points alone, while the eraser
    // uses each point.
    std::vector<D2D1_POINT_2F> m_points;
    std::vector<D2D1_POINT_2F> m_boundingPoints;
    // The key is the handle's index, which HitTest copies to m_handleIndex. The map is walked in
    // ascending order, so the lower index wins where handles overlap.
    std::map<int, ComPointer<ID2D1Geometry>> m_handles; // guarded by m_lock
    int m_editMode = 3; // 0 unselected, 3 selected, 1 moving, 2 resizing by m_handleIndex
    int m_handleIndex = 0;
    CCritSec m_lock;
    std::wstring m_text;
    std::wstring m_picturePath;
    std::wstring m_selectionPath;
    ComPointer<IDWriteTextFormat> m_textFormat;
    TextFormatInfo m_textFormatInfo{};
    D2D1_POINT_2F m_arrowBase{0.0f, 0.0f};
    D2D1_POINT_2F m_arrowTip{0.0f, 0.0f};
    BOOL m_pictureOnSecondTarget = FALSE;
    // Runs the opposite way to m_pictureOnSecondTarget. With both FALSE, a selection picture is
    // drawn from the second target's bitmap but a file picture from the first target's.
    BOOL m_selectionOnFirstTarget = FALSE;
    // Set by Finish. It stops AddPoint from storing points and switches pencil drawing from bitmap
    // to geometry.
    BOOL m_finished = FALSE;
    D2D1_POINT_2F m_arrowPolygon[7]{};
    D2D1_RECT_F m_lastInsideRect{0.0f, 0.0f, 0.0f, 0.0f};
};
