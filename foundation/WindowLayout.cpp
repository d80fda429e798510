/*
 * Holds references to a main window and a list of child windows, and when finalized asks the
 * children's handlers to let go of their owner. It moves no window itself.
 */
#include "foundation/WindowLayout.h"

#include <new>

#include "foundation/IWindowMessageHandler.h"

namespace Vesko {
namespace WindowApiHelpers {

HRESULT WindowLayout::SetMainWindow(IWindow* window) {
    m_mainWindow = window;
    return S_OK;
}

HRESULT WindowLayout::GetMainWindow(IWindow** window) {
    if (!window)
        return E_POINTER;
    return CopyToOut(window, m_mainWindow);
}

// The index is the position at the end of the list: the third child inserted gets 2.
HRESULT WindowLayout::InsertChildWindow(IWindow* child, unsigned* index) {
    // The exception becomes an error code here, because it must not cross a COM method boundary.
    try {
        m_children.emplace_back(child);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (index)
        *index = static_cast<unsigned>(m_children.size() - 1);
    return S_OK;
}

HRESULT WindowLayout::GetChildWindowCount(unsigned* count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<unsigned>(m_children.size());
    return S_OK;
}

HRESULT WindowLayout::GetChildWindow(unsigned index, IWindow** child) {
    if (!child)
        return E_POINTER;
    *child = nullptr;
    if (index >= m_children.size())
        return E_INVALIDARG;
    return CopyToOut(child, m_children[index]);
}

HRESULT WindowLayout::UpdateLayout() {
    return S_OK;
}

// Children that are null, have no handler or do not offer IWindowLayoutChild are skipped. The
// result is that of the last ReleaseOwner call, or S_OK when there was none.
HRESULT WindowLayout::Finalize() {
    HRESULT hr = S_OK;
    for (const ComPointer<IWindow>& child : m_children) {
        if (!child)
            continue;
        ComPointer<IWindowMessageHandler> handler;
        if (FAILED(child->GetMessageHandler(handler.ReleaseAndGetAddressOf())) || !handler)
            continue;
        ComPointer<IWindowLayoutChild> layoutChild;
        if (FAILED(handler->QueryInterface(__uuidof(IWindowLayoutChild),
                                           reinterpret_cast<void**>(layoutChild.ReleaseAndGetAddressOf())))) {
            continue; // a handler without an owner to drop
        }
        hr = layoutChild->ReleaseOwner();
    }
    return hr;
}

} // namespace WindowApiHelpers
} // namespace Vesko
