/*
 * Answers caret and selection queries straight from the DirectWrite layout passed in. The text
 * parameter is left unnamed in the overrides, because the layout already carries its own text.
 * Queries that return a list go through ReadAll, which sizes the caller's vector, while the two
 * point queries write one result through the caller's pointers. The implementing class keeps no
 * state, so a single shared instance can serve every layout.
 */
#include "drawing/TextLayoutHitTest.h"

namespace {

// The two-call pattern of DirectWrite's metric queries: the first call with no buffer asks for
// the count, the second fills a buffer of that size.
template <typename Metric, typename Query> HRESULT ReadAll(std::vector<Metric>* metrics, Query query) {
    UINT32 count = 0;
    HRESULT hr = query(nullptr, 0, &count);
    // The sizing call normally fails with ERROR_INSUFFICIENT_BUFFER while still setting count, so
    // that one failure has to pass.
    if (hr != HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) && FAILED(hr))
        return hr;
    metrics->assign(count, Metric{});
    if (count == 0)
        return S_OK;
    hr = query(metrics->data(), count, &count);
    // The second call writes count again, so the vector is cut to the entries really filled. After
    // a failure it still holds the blank entries assigned above, and the HRESULT must be checked
    // first.
    if (SUCCEEDED(hr))
        metrics->resize(count);
    return hr;
}

class DirectWriteHitTest final : public TextLayoutHitTest {
public:
    HRESULT HitTestPoint(IDWriteTextLayout* layout, const std::wstring&, float x, float y, BOOL* isTrailingHit,
                         BOOL* isInside, DWRITE_HIT_TEST_METRICS* metrics) override {
        if (!layout)
            return E_POINTER;
        return layout->HitTestPoint(x, y, isTrailingHit, isInside, metrics);
    }

    HRESULT HitTestTextPosition(IDWriteTextLayout* layout, const std::wstring&, UINT32 position, BOOL isTrailingHit,
                                float* x, float* y, DWRITE_HIT_TEST_METRICS* metrics) override {
        if (!layout)
            return E_POINTER;
        return layout->HitTestTextPosition(position, isTrailingHit, x, y, metrics);
    }

    // A range that spans several lines or reading directions yields several rectangles, hence the
    // vector.
    HRESULT HitTestTextRange(IDWriteTextLayout* layout, const std::wstring&, UINT32 position, UINT32 length,
                             float originX, float originY, std::vector<DWRITE_HIT_TEST_METRICS>* metrics) override {
        if (!layout || !metrics)
            return E_POINTER;
        return ReadAll(metrics, [&](DWRITE_HIT_TEST_METRICS* data, UINT32 capacity, UINT32* count) {
            return layout->HitTestTextRange(position, length, originX, originY, data, capacity, count);
        });
    }

    HRESULT GetLineMetrics(IDWriteTextLayout* layout, const std::wstring&,
                           std::vector<DWRITE_LINE_METRICS>* metrics) override {
        if (!layout || !metrics)
            return E_POINTER;
        return ReadAll(metrics, [&](DWRITE_LINE_METRICS* data, UINT32 capacity, UINT32* count) {
            return layout->GetLineMetrics(data, capacity, count);
        });
    }

    HRESULT GetClusterMetrics(IDWriteTextLayout* layout, const std::wstring&,
                              std::vector<DWRITE_CLUSTER_METRICS>* metrics) override {
        if (!layout || !metrics)
            return E_POINTER;
        return ReadAll(metrics, [&](DWRITE_CLUSTER_METRICS* data, UINT32 capacity, UINT32* count) {
            return layout->GetClusterMetrics(data, capacity, count);
        });
    }
};

} // namespace

// The static is built on the first call. Callers borrow the pointer and must not delete it.
TextLayoutHitTest* TextLayoutHitTest::DirectWrite() {
    static DirectWriteHitTest instance;
    return &instance;
}
