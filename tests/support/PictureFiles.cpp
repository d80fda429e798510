/*
 * Reads picture files back through a chain of WIC objects and lists a folder's files by name. Each
 * decoding step runs only if the one before succeeded, so the first failure falls through to the
 * end and becomes the result's hr.
 */
#include "tests/support/PictureFiles.h"

#include <wincodec.h>

#include <algorithm>

#include "foundation/ComPointer.h"
#include "foundation/UniqueHandle.h"

namespace TestSupport {

DecodedPicture DecodePictureFile(const std::wstring& path) {
    DecodedPicture d;
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IWICBitmapDecoder> decoder;
    ComPointer<IWICBitmapFrameDecode> frame;
    ComPointer<IWICFormatConverter> converter;
    // COM must already be initialised on the calling thread.
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                                  reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                decoder.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = decoder->GetContainerFormat(&d.container);
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, frame.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = frame->GetSize(&d.width, &d.height);
    if (SUCCEEDED(hr))
        hr = factory->CreateFormatConverter(converter.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) {
        // Widened before multiplying, so the product is not computed in 32 bits where size_t is
        // wider. Rows carry no padding: 640 x 480 takes 2560 x 480 = 1228800 bytes.
        d.bgra.resize(static_cast<size_t>(d.width) * d.height * 4);
        hr = converter->CopyPixels(nullptr, d.width * 4, static_cast<UINT>(d.bgra.size()), d.bgra.data());
    }
    // Check hr first: after a late failure the container and size may already be filled in.
    d.hr = hr;
    return d;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    // A folder that cannot be searched gives the same empty list as one without files.
    if (!find)
        return names;
    do {
        // This also drops the "." and ".." entries.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace TestSupport
