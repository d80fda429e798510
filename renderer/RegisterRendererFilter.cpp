/*
 * Adds this module to the registry or removes it, both as a COM class and as a filter in the
 * mapper's legacy category. RegisterRendererFilter gets the module path from g_hInst, then runs
 * Register or Unregister between CoInitialize and CoUninitialize. Register stops at its first
 * failure, whereas Unregister attempts both removals before it reports one.
 */
#include "renderer/RegisterRendererFilter.h"

#include <string>

#include "foundation/ComPointer.h"
#include "platform/ClassFactory.h"
#include "renderer/CD2DVideoRender.h"

namespace {

// The full path of this module, as UTF-16 so that any folder name survives.
HRESULT GetModulePath(HMODULE module, std::wstring* path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and fills the buffer, so only a length below the size
        // proves it whole. The buffer doubles from 260 characters; the last size tried is 33280.
        DWORD length = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return HRESULT_FROM_WIN32(GetLastError());
        if (length < buffer.size()) {
            buffer.resize(length);
            *path = buffer;
            return S_OK;
        }
        if (buffer.size() >= 32768)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        buffer.resize(buffer.size() * 2);
    }
}

// These two codes mean that there was nothing to remove, which Unregister counts as success.
bool IsNotRegistered(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

HRESULT CreateMapper(ComPointer<IFilterMapper2>* mapper) {
    return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                            reinterpret_cast<void**>(mapper->ReleaseAndGetAddressOf()));
}

HRESULT Register(const std::wstring& path) {
    HRESULT hr = AMovieSetupRegisterServer(CLSID_D2DVideoRender, kRendererFriendlyName, path.c_str(), L"Both",
                                           L"InprocServer32");
    if (FAILED(hr))
        return hr;
    ComPointer<IFilterMapper2> mapper;
    hr = CreateMapper(&mapper);
    if (FAILED(hr))
        return hr;
    REGFILTER2 filter = {};
    filter.dwVersion = 1;
    filter.dwMerit = g_RendererSetupFilter.dwMerit;
    filter.cPins = g_RendererSetupFilter.nPins;
    filter.rgPins = g_RendererSetupFilter.lpPin;
    return mapper->RegisterFilter(CLSID_D2DVideoRender, kRendererFriendlyName, nullptr, &CLSID_LegacyAmFilterCategory,
                                  nullptr, &filter);
}

HRESULT Unregister() {
    // The COM class goes even when the filter was never in the category (or the mapper is
    // unavailable): a half-registered server must be removable.
    ComPointer<IFilterMapper2> mapper;
    HRESULT filterResult = CreateMapper(&mapper);
    if (SUCCEEDED(filterResult)) {
        filterResult = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, CLSID_D2DVideoRender);
    }
    HRESULT hr = AMovieSetupUnregisterServer(CLSID_D2DVideoRender);
    if (FAILED(hr))
        return hr;
    if (FAILED(filterResult) && !IsNotRegistered(filterResult))
        return filterResult;
    return S_OK;
}

} // namespace

HRESULT RegisterRendererFilter(bool registering) {
    std::wstring path;
    HRESULT hr = GetModulePath(g_hInst, &path);
    if (FAILED(hr))
        return hr;

    HRESULT init = CoInitialize(nullptr);
    hr = registering ? Register(path) : Unregister();
    CoFreeUnusedLibraries();
    // Only a successful CoInitialize, S_FALSE included, is balanced. When the thread already has
    // another apartment model the call fails, and the work runs in that apartment.
    if (SUCCEEDED(init))
        CoUninitialize();
    return hr;
}
