#pragma once
// SaveGraphFile: writes a filter graph as a GraphEdit file, for inspecting a built graph.

#include <windows.h>

#include <dshow.h>

HRESULT SaveGraphFile(IGraphBuilder* graph, const wchar_t* path);
