/*
 * Fits the main window's children to its current client area. UpdateLayout first turns the client
 * size and the thickness of three bars into a table of rectangles and only then moves windows, so
 * no move alters the numbers behind a later one.
 */
#include "app/MorvaneLayout.h"

#include "app/WindowAreaTable.h"

using namespace Vesko::WindowApiHelpers;

HRESULT MorvaneLayout::UpdateLayout() {
    if (!m_mainWindow)
        return E_UNEXPECTED;
    // Guards the indexing by area below; an entry may still be null and is then skipped.
    if (m_children.size() < AreaCount)
        return E_UNEXPECTED;
    RECT client = {};
    HRESULT hr = m_mainWindow->GetClientRect(&client);
    if (FAILED(hr))
        return hr;
    const int W = client.right - client.left;
    const int H = client.bottom - client.top;

    // The bars' thickness as they are now; a failed query leaves 0.
    int w0 = 0, h0 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
    if (m_children[AreaTopBar])
        m_children[AreaTopBar]->GetSize(&w0, &h0);
    if (m_children[AreaBottomRightBar])
        m_children[AreaBottomRightBar]->GetSize(&w2, &h2);
    if (m_children[AreaLeftBar])
        m_children[AreaLeftBar]->GetSize(&w3, &h3);

    struct Placement {
        int area;
        int x, y;
        bool resize;
        int width, height;
    };
    // With a client area of 1000 by 700, h0 = 50, w2 = 200 and w3 = 60, the bottom bar gets 800 by
    // 50 at (0, 650), the left bar 60 by 600 at (0, 50), and the full-view bar moves to (870, 60),
    // its size kept.
    const Placement placements[] = {
        {AreaTopBar, 0, 0, true, W, h0},
        {AreaBottomBar, 0, H - h0, true, W - w2, h0},
        {AreaBottomRightBar, W - w2, H - h0, true, w2, h0},
        {AreaLeftBar, 0, h0, true, w3, H - 2 * h0},
        {AreaRightBar, W - w3, h0, true, w3, H - 2 * h0},
        {AreaFullScreen, W - 2 * w3 - 10, h0 + 10, false, 0, 0},
        {AreaPreview, 0, 0, true, W, H},
    };
    // Each move runs only while the ones before it succeeded, so a failure leaves the later
    // children where they were.
    for (const Placement& p : placements) {
        IWindow* child = m_children[p.area].Get();
        if (!child)
            continue;
        hr = child->SetPosition(p.x, p.y);
        if (FAILED(hr))
            return hr;
        if (p.resize) {
            hr = child->SetSize(p.width, p.height);
            if (FAILED(hr))
                return hr;
        }
    }
    return hr;
}
