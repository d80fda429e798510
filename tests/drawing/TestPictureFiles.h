/*
 * Makes PNG input for the drawing tests and reads picture files back for pixel checks. The writer
 * gets a filled buffer from TestFrames and passes it through a WIC encoder; the reader leaves
 * decoding to TestSupport and adds pixel lookups to its result. Colours are 0xRRGGBB on both
 * sides, so a value written can be compared directly with one read. The writer makes its WIC
 * factory with CoCreateInstance, so COM must be initialised on the calling thread first.
 */
#pragma once
// Picture files for the drawing tests: a PNG of one colour written, any picture file decoded
// to top-down BGRA through WIC.

#include <wincodec.h>

#include <string>
#include <vector>

#include "TestFrames.h"
#include "foundation/ComPointer.h"
#include "tests/support/PictureFiles.h"

namespace TestPictureFiles {

// Both lookups take rows of width * 4 bytes without padding and need x < width and y < height.
// With width 10, At(3, 2) reads from byte (2 * 10 + 3) * 4 = 92.
struct Decoded : TestSupport::DecodedPicture {
    unsigned At(UINT x, UINT y) const { return TestFrames::PixelRgb(&bgra[(static_cast<size_t>(y) * width + x) * 4]); }
    BYTE AlphaAt(UINT x, UINT y) const { return bgra[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};

inline Decoded Decode(const std::wstring& path) {
    Decoded d;
    // Decoded adds no fields, so assigning the base part fills the whole object.
    static_cast<TestSupport::DecodedPicture&>(d) = TestSupport::DecodePictureFile(path);
    return d;
}

// A PNG of one colour (0xRRGGBB) and this size.
inline HRESULT WriteSolidPng(const std::wstring& path, UINT width, UINT height, unsigned rgb) {
    std::vector<BYTE> pixels = TestFrames::SolidFrame(width, height, rgb);
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IWICBitmap> bitmap;
    ComPointer<IWICStream> stream;
    ComPointer<IWICBitmapEncoder> encoder;
    ComPointer<IWICBitmapFrameEncode> frame;
    // Each later step runs only if the one before succeeded, so the result is the first failure.
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                                  reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4,
                                             static_cast<UINT>(pixels.size()), pixels.data(),
                                             bitmap.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = factory->CreateStream(stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), nullptr);
    if (SUCCEEDED(hr))
        hr = frame->Initialize(nullptr);
    // With no size or pixel format set on the frame, WIC takes both from the bitmap.
    if (SUCCEEDED(hr))
        hr = frame->WriteSource(bitmap, nullptr);
    // The frame must be committed before the encoder, which then finishes the file.
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    return hr;
}

} // namespace TestPictureFiles
