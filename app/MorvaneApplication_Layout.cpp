// Resizing and the full view of the main window.
//
// While the bars are shown, the layout places every child: the bars frame the client area and
// the preview window lies under them across all of it. The full view moves the five bars just
// outside the client area, so that only the preview is seen. Both the full-view button (code 16)
// and the renderer's own full-view event (28) end in one of these two placements, and a resize
// keeps whichever is in force: showing the bars again gives exactly what the layout gives, so
// the next resize never moves the preview.

#include "app/MorvaneApplication.h"

using namespace Vesko::WindowApiHelpers;

HRESULT MorvaneApplication::OnSize(UINT, UINT) {
    if (m_barsShown) {
        if (m_layout)
            m_layout->UpdateLayout();
    } else {
        PlaceFullView();
    }
    return S_OK;
}

void MorvaneApplication::ShowBars(bool shown) {
    m_barsShown = shown;
    if (shown) {
        if (m_layout)
            m_layout->UpdateLayout();
    } else {
        PlaceFullView();
    }
    if (m_previewWindow)
        m_previewWindow->Redraw();
}

void MorvaneApplication::PlaceFullView() {
    if (!m_leftBarWindow || !m_topBarWindow || !m_rightBarWindow || !m_bottomBarWindow || !m_bottomRBarWindow ||
        !m_previewWindow)
        return;
    ComPointer<IWindow> mainWindow;
    if (FAILED(GetMainWindow(mainWindow.ReleaseAndGetAddressOf())) || !mainWindow)
        return;
    RECT client = {};
    if (FAILED(mainWindow->GetClientRect(&client)))
        return;
    const int W = client.right - client.left;
    const int H = client.bottom - client.top;
    int wL = 0, hL = 0, wT = 0, hT = 0, wR = 0, hR = 0, wB = 0, hB = 0, wBR = 0, hBR = 0;
    m_leftBarWindow->GetSize(&wL, &hL);
    m_topBarWindow->GetSize(&wT, &hT);
    m_rightBarWindow->GetSize(&wR, &hR);
    m_bottomBarWindow->GetSize(&wB, &hB);
    m_bottomRBarWindow->GetSize(&wBR, &hBR);

    m_leftBarWindow->SetPosition(-wL, hT);
    m_leftBarWindow->SetSize(wL, H - hT - hB);
    m_topBarWindow->SetPosition(0, -hT);
    m_topBarWindow->SetSize(W, hT);
    m_rightBarWindow->SetPosition(W, hT);
    m_rightBarWindow->SetSize(wR, H - hT - hBR);
    m_bottomBarWindow->SetPosition(0, H);
    m_bottomBarWindow->SetSize(W - wBR, hB);
    m_bottomRBarWindow->SetPosition(W - wBR, H);
    if (m_fullScreenWindow)
        m_fullScreenWindow->SetPosition(W - 2 * wL - 10, hT + 10);
    m_previewWindow->SetPosition(0, 0);
    m_previewWindow->SetSize(W, H);
    m_previewWindow->Redraw();
}
