#pragma once
// WindowLayout: the base of every layout. Keeps the main window and its children in insertion
// order; placing them is left to derived layouts.

#include <vector>

#include "foundation/IWindowLayout.h"
#include "foundation/SharedObject.h"

namespace Vesko {
namespace WindowApiHelpers {

class WindowLayout : public IWindowLayout {
public:
    using Interfaces = InterfaceList<IWindowLayout>;

    HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) override;
    HRESULT STDMETHODCALLTYPE InsertChildWindow(IWindow* child, unsigned* index) override;
    HRESULT STDMETHODCALLTYPE GetChildWindowCount(unsigned* count) override;
    HRESULT STDMETHODCALLTYPE GetChildWindow(unsigned index, IWindow** child) override;
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;
    HRESULT STDMETHODCALLTYPE Finalize() override;

protected:
    WindowLayout() = default;
    virtual ~WindowLayout() = default;

    // User-interface thread only.
    ComPointer<IWindow> m_mainWindow;
    std::vector<ComPointer<IWindow>> m_children;
};

} // namespace WindowApiHelpers
} // namespace Vesko
