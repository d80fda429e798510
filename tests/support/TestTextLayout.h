#pragma once
// TestTextLayout: a layout of our own for the text editor's caret and selection logic, in
// place of DirectWrite's hit testing. Every cluster is 10 DIPs wide and every line 20 DIPs
// high; a surrogate pair is one cluster, CR LF one zero-width newline cluster; lines break
// only after newlines; a line may wrap after a space or a newline.

#include "drawing/TextLayoutHitTest.h"

class TestTextLayout : public TextLayoutHitTest {
public:
    static constexpr float kCharWidth = 10.0f;
    static constexpr float kLineHeight = 20.0f;

    HRESULT HitTestPoint(IDWriteTextLayout* layout, const std::wstring& text, float x, float y, BOOL* isTrailingHit,
                         BOOL* isInside, DWRITE_HIT_TEST_METRICS* metrics) override;
    HRESULT HitTestTextPosition(IDWriteTextLayout* layout, const std::wstring& text, UINT32 position,
                                BOOL isTrailingHit, float* x, float* y, DWRITE_HIT_TEST_METRICS* metrics) override;
    HRESULT HitTestTextRange(IDWriteTextLayout* layout, const std::wstring& text, UINT32 position, UINT32 length,
                             float originX, float originY, std::vector<DWRITE_HIT_TEST_METRICS>* metrics) override;
    HRESULT GetLineMetrics(IDWriteTextLayout* layout, const std::wstring& text,
                           std::vector<DWRITE_LINE_METRICS>* metrics) override;
    HRESULT GetClusterMetrics(IDWriteTextLayout* layout, const std::wstring& text,
                              std::vector<DWRITE_CLUSTER_METRICS>* metrics) override;

private:
    struct Cluster {
        UINT32 position;
        UINT32 length;
        UINT32 line;
        float left;
        bool newline;
    };
    static std::vector<Cluster> Clusters(const std::wstring& text);
    static DWRITE_HIT_TEST_METRICS Metrics(const Cluster& c);
};
