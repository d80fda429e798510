/*
 * Answers hit-test and metrics queries from the text alone; the layout pointer is never read,
 * which is why some calls here pass null for it. Each query first splits the string into clusters,
 * each with a line number and a left edge, and then turns the matching ones into DirectWrite
 * structures, so all queries share one geometry. Nothing is kept between calls, so the caller must
 * pass the same string to get answers that fit together. Positions and lengths count UTF-16 code
 * units.
 */
#include "tests/support/TestTextLayout.h"

#include <algorithm>

std::vector<TestTextLayout::Cluster> TestTextLayout::Clusters(const std::wstring& text) {
    std::vector<Cluster> clusters;
    UINT32 line = 0;
    float left = 0.0f;
    for (UINT32 i = 0; i < text.size();) {
        Cluster c{i, 1, line, left, false};
        const wchar_t ch = text[i];
        // The pair has to be tested before a lone CR, or CR LF would count as two line breaks.
        if (ch == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            c.length = 2;
            c.newline = true;
        } else if (ch == L'\r' || ch == L'\n') {
            c.newline = true;
        } else if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            c.length = 2;
        }
        clusters.push_back(c);
        i += c.length;
        if (c.newline) {
            ++line;
            left = 0.0f;
        } else {
            left += kCharWidth;
        }
    }
    return clusters;
}

DWRITE_HIT_TEST_METRICS TestTextLayout::Metrics(const Cluster& c) {
    DWRITE_HIT_TEST_METRICS m{};
    m.textPosition = c.position;
    m.length = c.length;
    m.left = c.left;
    m.top = c.line * kLineHeight;
    m.width = c.newline ? 0.0f : kCharWidth;
    m.height = kLineHeight;
    m.isText = TRUE;
    return m;
}

HRESULT TestTextLayout::HitTestTextPosition(IDWriteTextLayout*, const std::wstring& text, UINT32 position,
                                            BOOL isTrailingHit, float* x, float* y, DWRITE_HIT_TEST_METRICS* metrics) {
    const auto clusters = Clusters(text);
    for (const auto& c : clusters) {
        // A position inside a cluster, such as a low surrogate or the LF of CR LF, resolves to the
        // whole cluster.
        if (position >= c.position && position < c.position + c.length) {
            *metrics = Metrics(c);
            *x = c.left + (isTrailingHit ? metrics->width : 0.0f);
            *y = metrics->top;
            return S_OK;
        }
    }
    // At or past the end: the empty position after the last cluster.
    DWRITE_HIT_TEST_METRICS end{};
    end.textPosition = static_cast<UINT32>(text.size());
    end.height = kLineHeight;
    if (!clusters.empty()) {
        const Cluster& last = clusters.back();
        // "ab" ends at left 20, top 0, while "ab\n" ends at left 0, top 20. Empty text keeps the
        // origin, with a full line height for the caret.
        end.left = last.newline ? 0.0f : last.left + kCharWidth;
        end.top = (last.line + (last.newline ? 1 : 0)) * kLineHeight;
    }
    *metrics = end;
    *x = end.left;
    *y = end.top;
    return S_OK;
}

HRESULT TestTextLayout::HitTestPoint(IDWriteTextLayout*, const std::wstring& text, float x, float y,
                                     BOOL* isTrailingHit, BOOL* isInside, DWRITE_HIT_TEST_METRICS* metrics) {
    const auto clusters = Clusters(text);
    const UINT32 lineCount = clusters.empty() ? 1 : clusters.back().line + (clusters.back().newline ? 2 : 1);
    const UINT32 line =
        static_cast<UINT32>(std::min<float>(std::max(0.0f, y / kLineHeight), static_cast<float>(lineCount - 1)));
    *isInside = FALSE;
    *isTrailingHit = FALSE;
    const Cluster* lastOnLine = nullptr;
    for (const auto& c : clusters) {
        if (c.line != line || c.newline)
            continue;
        lastOnLine = &c;
        // The first cluster whose right edge lies beyond x wins. x = 17 hits the cluster at left
        // 10, on its trailing half since 17 >= 15; a negative x hits the first cluster but is not
        // inside.
        if (x < c.left + kCharWidth) {
            *metrics = Metrics(c);
            *isTrailingHit = x >= c.left + kCharWidth / 2.0f;
            *isInside = x >= 0.0f;
            return S_OK;
        }
    }
    if (lastOnLine) {
        *metrics = Metrics(*lastOnLine);
        *isTrailingHit = TRUE;
        return S_OK;
    }
    // An empty line: its start.
    for (const auto& c : clusters) {
        if (c.line == line) {
            *metrics = Metrics(c);
            return S_OK;
        }
    }
    // No cluster lies on this line: the text is empty or the point is on the line after a final
    // newline.
    float ex = 0.0f, ey = 0.0f;
    return HitTestTextPosition(nullptr, text, static_cast<UINT32>(text.size()), FALSE, &ex, &ey, metrics);
}

HRESULT TestTextLayout::HitTestTextRange(IDWriteTextLayout*, const std::wstring& text, UINT32 position, UINT32 length,
                                         float originX, float originY, std::vector<DWRITE_HIT_TEST_METRICS>* metrics) {
    metrics->clear();
    const auto clusters = Clusters(text);
    const UINT32 end = position + length;
    for (const auto& c : clusters) {
        // An empty range matches the cluster starting at the position; any other range takes each
        // cluster it overlaps, even half a surrogate pair.
        const bool inRange =
            length == 0 ? c.position == position : (c.position < end && c.position + c.length > position);
        if (!inRange)
            continue;
        DWRITE_HIT_TEST_METRICS m = Metrics(c);
        m.left += originX;
        m.top += originY;
        if (length == 0)
            m.width = 0.0f;
        // Clusters of one line merge into one rectangle: "abc" from 0 with length 3 gives a single
        // entry of width 30.
        if (!metrics->empty() && metrics->back().top == m.top) {
            metrics->back().width = m.left + m.width - metrics->back().left;
            metrics->back().length += m.length;
        } else {
            metrics->push_back(m);
        }
    }
    // Nothing matched, as for a caret at the end of the text; the caller still gets one zero-width
    // rectangle.
    if (metrics->empty()) {
        DWRITE_HIT_TEST_METRICS m{};
        float x = 0.0f, y = 0.0f;
        HitTestTextPosition(nullptr, text, position, FALSE, &x, &y, &m);
        m.left += originX;
        m.top += originY;
        m.width = 0.0f;
        metrics->push_back(m);
    }
    return S_OK;
}

HRESULT TestTextLayout::GetLineMetrics(IDWriteTextLayout*, const std::wstring& text,
                                       std::vector<DWRITE_LINE_METRICS>* metrics) {
    metrics->assign(1, DWRITE_LINE_METRICS{});
    for (const auto& c : Clusters(text)) {
        DWRITE_LINE_METRICS& line = metrics->back();
        line.length += c.length;
        if (c.newline) {
            line.newlineLength = c.length;
            // The push may move the vector's storage, so `line` must not be used after it.
            metrics->push_back(DWRITE_LINE_METRICS{});
        }
    }
    for (auto& line : *metrics) {
        line.height = kLineHeight;
        line.baseline = 16.0f;
    }
    return S_OK;
}

HRESULT TestTextLayout::GetClusterMetrics(IDWriteTextLayout*, const std::wstring& text,
                                          std::vector<DWRITE_CLUSTER_METRICS>* metrics) {
    metrics->clear();
    const auto clusters = Clusters(text);
    for (size_t i = 0; i < clusters.size(); ++i) {
        const Cluster& c = clusters[i];
        DWRITE_CLUSTER_METRICS m{};
        m.width = c.newline ? 0.0f : kCharWidth;
        m.length = static_cast<UINT16>(c.length);
        m.isNewline = c.newline;
        m.isWhitespace = c.newline || text[c.position] == L' ';
        m.canWrapLineAfter = c.newline || text[c.position] == L' ' || i + 1 == clusters.size();
        metrics->push_back(m);
    }
    return S_OK;
}
