#pragma once
// DrawingLayer: the committed annotations of one work area in commit order, with a canvas
// bitmap that holds all of them already drawn, so a repaint draws one bitmap. It is also the
// undo list: undo takes the last annotation off.
//
// Threads: Add, GetBitmap and RenderInto take m_lock; the other operations are called with
// the renderer's lock held. Lock order: the renderer's lock, then m_lock.

#include <d2d1.h>

#include <vector>

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"

class DrawingLayer {
public:
    // At most this many of the most recent annotations can be undone.
    static constexpr UINT32 kUndoDepth = 20;

    DrawingLayer() = default;
    ~DrawingLayer() = default;
    DrawingLayer(const DrawingLayer&) = delete;
    DrawingLayer& operator=(const DrawingLayer&) = delete;

    // Recreates the canvas targets at width × height and rescales every annotation by the
    // divisors (old canvas size over new). With `force` the annotations also reload their
    // pictures for the new targets.
    HRESULT Resize(ID2D1RenderTarget* windowTarget, float width, float height, ID2D1RenderTarget* softwareTarget,
                   float scale, float rescaleX, float rescaleY, BOOL force);
    void RedrawAll(float unused);
    HRESULT Add(IUnknown* annotation, float scale);
    HRESULT PopLast(IUnknown** out);
    UINT32 GetCount() const;
    UINT32 GetUndoFloor() const;
    HRESULT GetBitmap(ID2D1Bitmap** out);
    // Draws every annotation into `target` at `scale` and hands out the target's bitmap.
    HRESULT RenderInto(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** out, float scale);
    HRESULT SetPictureTargets(ID2D1RenderTarget* target, BOOL pictureOnSecond, BOOL selectionOnFirst);

private:
    ComPointer<ID2D1BitmapRenderTarget> m_pTarget;  // guarded by m_lock (and the renderer's lock)
    ComPointer<ID2D1BitmapRenderTarget> m_pTarget2; // guarded by the renderer's lock
    ComPointer<ID2D1Bitmap> m_pBitmap;              // guarded by m_lock (and the renderer's lock)
    std::vector<ComPointer<IUnknown>> m_operations; // guarded by m_lock (and the renderer's lock)
    float m_width = 0.0f;
    float m_height = 0.0f;
    CCritSec m_lock;
    float m_scale = 1.0f;
    UINT32 m_undoFloor = 0;
    UINT32 m_highWaterCount = 0;
};
