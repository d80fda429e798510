#pragma once
// TextLayoutHitTest: the layout queries the text editor's caret and selection logic rests on.
// The default answers from DirectWrite; tests swap in a layout of their own.

#include <dwrite.h>

#include <string>
#include <vector>

class TextLayoutHitTest {
public:
    virtual ~TextLayoutHitTest() = default;

    // `text` is the text the layout was made from.
    virtual HRESULT HitTestPoint(IDWriteTextLayout* layout, const std::wstring& text, float x, float y,
                                 BOOL* isTrailingHit, BOOL* isInside, DWRITE_HIT_TEST_METRICS* metrics) = 0;
    virtual HRESULT HitTestTextPosition(IDWriteTextLayout* layout, const std::wstring& text, UINT32 position,
                                        BOOL isTrailingHit, float* x, float* y, DWRITE_HIT_TEST_METRICS* metrics) = 0;
    virtual HRESULT HitTestTextRange(IDWriteTextLayout* layout, const std::wstring& text, UINT32 position,
                                     UINT32 length, float originX, float originY,
                                     std::vector<DWRITE_HIT_TEST_METRICS>* metrics) = 0;
    virtual HRESULT GetLineMetrics(IDWriteTextLayout* layout, const std::wstring& text,
                                   std::vector<DWRITE_LINE_METRICS>* metrics) = 0;
    virtual HRESULT GetClusterMetrics(IDWriteTextLayout* layout, const std::wstring& text,
                                      std::vector<DWRITE_CLUSTER_METRICS>* metrics) = 0;

    // The process-wide DirectWrite implementation.
    static TextLayoutHitTest* DirectWrite();
};
