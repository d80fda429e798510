#pragma once
// Picture files as the tests read them back: decoded through WIC to top-down BGRA, and the
// files a folder holds.

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// A picture file read back through WIC: its container, its size and all its pixels.
struct DecodedPicture {
    HRESULT hr = E_FAIL;
    GUID container = GUID_NULL;
    UINT width = 0;
    UINT height = 0;
    std::vector<BYTE> bgra; // top-down, 32 bits a pixel, straight alpha
};

DecodedPicture DecodePictureFile(const std::wstring& path);

// The names of the files (not folders) in `folder`, sorted.
std::vector<std::wstring> FilesIn(const std::wstring& folder);

} // namespace TestSupport
