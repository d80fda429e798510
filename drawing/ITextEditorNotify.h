#pragma once
// ITextEditorNotify: how the text editor tells its owner (the work area) where its box is.

#include <windows.h>

class ITextEditorNotify {
public:
    // The text box in DIPs, truncated to integers.
    virtual HRESULT OnTextLayoutChanged(int left, int top, int width, int height) = 0;
    virtual ~ITextEditorNotify() = default;
};
