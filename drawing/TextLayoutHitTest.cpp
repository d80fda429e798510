#include "drawing/TextLayoutHitTest.h"

namespace {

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

    HRESULT HitTestTextRange(IDWriteTextLayout* layout, const std::wstring&, UINT32 position, UINT32 length,
                             float originX, float originY, std::vector<DWRITE_HIT_TEST_METRICS>* metrics) override {
        if (!layout || !metrics)
            return E_POINTER;
        UINT32 count = 0;
        HRESULT hr = layout->HitTestTextRange(position, length, originX, originY, nullptr, 0, &count);
        if (hr != HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) && FAILED(hr))
            return hr;
        metrics->assign(count, DWRITE_HIT_TEST_METRICS{});
        if (count == 0)
            return S_OK;
        hr = layout->HitTestTextRange(position, length, originX, originY, metrics->data(), count, &count);
        if (SUCCEEDED(hr))
            metrics->resize(count);
        return hr;
    }

    HRESULT GetLineMetrics(IDWriteTextLayout* layout, const std::wstring&,
                           std::vector<DWRITE_LINE_METRICS>* metrics) override {
        if (!layout || !metrics)
            return E_POINTER;
        UINT32 count = 0;
        HRESULT hr = layout->GetLineMetrics(nullptr, 0, &count);
        if (hr != HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) && FAILED(hr))
            return hr;
        metrics->assign(count, DWRITE_LINE_METRICS{});
        if (count == 0)
            return S_OK;
        hr = layout->GetLineMetrics(metrics->data(), count, &count);
        if (SUCCEEDED(hr))
            metrics->resize(count);
        return hr;
    }

    HRESULT GetClusterMetrics(IDWriteTextLayout* layout, const std::wstring&,
                              std::vector<DWRITE_CLUSTER_METRICS>* metrics) override {
        if (!layout || !metrics)
            return E_POINTER;
        UINT32 count = 0;
        HRESULT hr = layout->GetClusterMetrics(nullptr, 0, &count);
        if (hr != HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) && FAILED(hr))
            return hr;
        metrics->assign(count, DWRITE_CLUSTER_METRICS{});
        if (count == 0)
            return S_OK;
        hr = layout->GetClusterMetrics(metrics->data(), count, &count);
        if (SUCCEEDED(hr))
            metrics->resize(count);
        return hr;
    }
};

} // namespace

TextLayoutHitTest* TextLayoutHitTest::DirectWrite() {
    static DirectWriteHitTest instance;
    return &instance;
}
