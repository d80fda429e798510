/*
 * Exposes the annotation layer, the operation in progress and the white-balance panel of a
 * DrawDevice held by reference. The getters read live members without locking and return borrowed
 * pointers. LayerEntry is the exception: it locks the renderer, takes the layer apart down to the
 * wanted entry and puts it together again.
 */
#pragma once
// Reads a renderer's annotation, tool and white-balance state in tests.

#include <vector>

#include "drawing/DrawDevice.h"

class DrawDeviceToolsAccess {
public:
    explicit DrawDeviceToolsAccess(DrawDevice& device) : d(device) {}

    UINT32 LayerCount() const { return d.m_drawingLayer.GetCount(); }
    size_t RedoCount() const { return d.m_redoList.size(); }
    int Tool() const { return d.m_tool; }
    int OperationKind() const { return d.m_operationKind; }
    int OperationState() const { return d.m_operationState; }
    float PointerScale() const { return d.m_pointerScale; }
    IDrawGeometryOperation* Current() const { return d.m_currentOperation; }
    // Gives 0 when no operation is in progress.
    int CurrentKind() const {
        int kind = 0;
        if (d.m_currentOperation)
            d.m_currentOperation->GetKind(&kind);
        return kind;
    }
    const std::vector<D2D1_POINT_2F>& Points() const { return d.m_points; }
    bool HasTextEditor() const { return d.m_pTextEditor != nullptr; }
    TextEditor* Editor() const { return d.m_pTextEditor; }
    ID2D1Bitmap* SelectionBitmap() const { return d.m_pSelectionBitmap; }
    ID2D1Bitmap* SelectionBitmap2() const { return d.m_pSelectionBitmap2; }

    // The annotation at `index` in commit order (its kind and points).
    bool LayerEntry(UINT32 index, int* kind, std::vector<D2D1_POINT_2F>* points) {
        // Held to the end, so that other threads taking this lock don't find the layer with
        // entries missing.
        CritSecGuard guard(d.m_lock);
        std::vector<ComPointer<IUnknown>> popped;
        // The layer hands out only its last entry: look through a copy of the redo order.
        const UINT32 count = d.m_drawingLayer.GetCount();
        // Returns before anything is popped, leaving the layer and both outputs untouched.
        if (index >= count)
            return false;
        // Pops down to and including the wanted entry, which ends up last in the list: with 3
        // entries and index 1, entries 2 and 1 are popped and entry 0 stays.
        for (UINT32 i = count; i > index; --i) {
            ComPointer<IUnknown> last;
            d.m_drawingLayer.PopLast(last.ReleaseAndGetAddressOf());
            popped.push_back(last);
        }
        ComPointer<IDrawGeometryOperation> entry;
        popped.back()->QueryInterface(__uuidof(IDrawGeometryOperation),
                                      reinterpret_cast<void**>(entry.ReleaseAndGetAddressOf()));
        entry->GetKind(kind);
        entry->CopyPoints(points);
        // The last popped goes back first, which restores the commit order. The entries are added
        // with the current canvas scale.
        for (auto it = popped.rbegin(); it != popped.rend(); ++it)
            d.m_drawingLayer.Add(*it, d.m_canvasScale);
        return true;
    }

    // White-balance panel.
    long WhiteBalanceValue() const { return d.m_wb.value; }
    int WhiteBalanceAvailable() const { return d.m_wb.available; }
    int WhiteBalanceAutomatic() const { return d.m_wb.automatic; }
    D2D1_RECT_F WhiteBalanceSlider() const { return d.m_wb.slider; }
    D2D1_RECT_F WhiteBalanceCheckbox() const { return d.m_wb.checkbox; }
    D2D1_RECT_F WhiteBalancePanelRect() const { return d.m_wb.panel; }
    D2D1_POINT_2F WhiteBalanceThumb() const { return d.m_wb.thumb; }
    bool HoldsAmplifier() const { return d.m_wb.amp != nullptr; }

private:
    DrawDevice& d;
};
