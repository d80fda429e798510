/*
 * Decodes an image from a file or an embedded resource and turns its first frame into a Direct2D
 * bitmap. File loads start in OpenImageFile, resource loads wrap the resource memory in a WIC
 * stream, and both end in ConvertToBitmap. ConvertScaledToDpi sits between them for the loaders
 * that treat the pixel size as DIPs. The output pointer is cleared before any other work, so an
 * early failure leaves it null.
 */
#include "foundation/BitmapLoading.h"

#include <wincodec.h>

#include "foundation/ComPointer.h"
#include "foundation/DisplayScaling.h"
#include "foundation/GraphicsFactories.h"

namespace {

// Scales `frame` to width x height (cubic), converts it to premultiplied BGRA and makes a
// Direct2D bitmap of it.
HRESULT ConvertToBitmap(IWICImagingFactory* factory, ID2D1RenderTarget* target, IWICBitmapSource* frame, UINT width,
                        UINT height, bool scale, ID2D1Bitmap** out) {
    ComPointer<IWICFormatConverter> converter;
    HRESULT hr = factory->CreateFormatConverter(converter.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;

    // source is the end of the WIC chain so far: the frame itself, or the scaler put on top of it.
    // With scale false, width and height are ignored.
    ComPointer<IWICBitmapSource> source(frame);
    if (scale) {
        ComPointer<IWICBitmapScaler> scaler;
        hr = factory->CreateBitmapScaler(scaler.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
        hr = scaler->Initialize(frame, width, height, WICBitmapInterpolationModeCubic);
        if (FAILED(hr))
            return hr;
        // The scaler pointer ends with this block, so source has to hold its own reference for the
        // converter below.
        source = scaler.Get();
    }
    // Direct2D takes WIC pixels as premultiplied BGRA, while a decoded frame may have another
    // format, so the conversion runs even when nothing is scaled.
    hr = converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeMedianCut);
    if (FAILED(hr))
        return hr;
    // WIC does its work on demand: decoding, scaling and conversion happen as this call pulls the
    // pixels, so a damaged image may fail only here.
    return target->CreateBitmapFromWicBitmap(converter, nullptr, out);
}

// The frame's size taken as DIPs, in pixels.
HRESULT ConvertScaledToDpi(IWICImagingFactory* factory, ID2D1RenderTarget* target, IWICBitmapFrameDecode* frame,
                           ID2D1Bitmap** out) {
    UINT w = 0, h = 0;
    HRESULT hr = frame->GetSize(&w, &h);
    if (FAILED(hr))
        return hr;
    // At a scale of 1.5, for example, a 32 x 32 image becomes 48 x 48 pixels.
    POINT size = DipsToPixels(static_cast<int>(w), static_cast<int>(h));
    if (size.x <= 0 || size.y <= 0)
        return E_INVALIDARG; // an empty image cannot be drawn
    return ConvertToBitmap(factory, target, frame, static_cast<UINT>(size.x), static_cast<UINT>(size.y), true, out);
}

// The common start of the file loaders: checks the arguments, clears *out and decodes the
// file's first frame with the process's WIC factory.
HRESULT OpenImageFile(ID2D1RenderTarget* target, const wchar_t* path, ID2D1Bitmap** out,
                      ComPointer<IWICImagingFactory>& factory, ComPointer<IWICBitmapFrameDecode>& frame) {
    // out is tested alone and first, because it must be cleared before the other arguments can be
    // refused.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!target || !path)
        return E_INVALIDARG;
    // The factory goes back to the caller along with the frame, since the scaler and converter are
    // made from it later.
    HRESULT hr = GetWicFactory(factory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                            decoder.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    return decoder->GetFrame(0, frame.ReleaseAndGetAddressOf());
}

} // namespace

HRESULT LoadBitmapFromFile(ID2D1RenderTarget* target, const wchar_t* path, UINT width, UINT height, ID2D1Bitmap** out) {
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IWICBitmapFrameDecode> frame;
    HRESULT hr = OpenImageFile(target, path, out, factory, frame);
    if (FAILED(hr))
        return hr;

    if (width == 0 && height == 0)
        return ConvertToBitmap(factory, target, frame, 0, 0, false, out);

    UINT w = 0, h = 0;
    hr = frame->GetSize(&w, &h);
    if (FAILED(hr))
        return hr;
    // Both sides are divisors in the ratios below, so an empty image has to stop here.
    if (w == 0 || h == 0)
        return E_INVALIDARG;
    // The missing side follows the image's ratio, and the cast drops the fraction. A 400 x 200
    // image asked for height 50 gets width 50 / 200 * 400 = 100. With both sides given, neither
    // branch runs and the image is stretched to fit.
    if (width == 0) {
        width = static_cast<UINT>(static_cast<float>(height) / static_cast<float>(h) * static_cast<float>(w));
    } else if (height == 0) {
        height = static_cast<UINT>(static_cast<float>(width) / static_cast<float>(w) * static_cast<float>(h));
    }
    // A very thin image asked for a small size would round one side down to nothing.
    if (width == 0)
        width = 1;
    // A 1000 x 2 image asked for width 100 gives 100 / 1000 * 2 = 0.2, cut to 0 and raised to 1
    // here.
    if (height == 0)
        height = 1;
    return ConvertToBitmap(factory, target, frame, width, height, true, out);
}

HRESULT LoadBitmapFromFileScaled(ID2D1RenderTarget* target, const wchar_t* path, ID2D1Bitmap** out) {
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IWICBitmapFrameDecode> frame;
    HRESULT hr = OpenImageFile(target, path, out, factory, frame);
    if (FAILED(hr))
        return hr;
    return ConvertScaledToDpi(factory, target, frame, out);
}

HRESULT LoadBitmapFromResource(ID2D1RenderTarget* target, UINT resourceId, const wchar_t* resourceType,
                               ID2D1Bitmap** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!target || !resourceType)
        return E_INVALIDARG;

    // A null name means the program's own executable, so a resource that lives in a DLL is not
    // found.
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(resourceId), resourceType);
    if (!info)
        return E_FAIL;
    HGLOBAL handle = LoadResource(module, info); // resource memory: never freed by the caller
    if (!handle)
        return E_FAIL;
    void* data = LockResource(handle);
    DWORD size = SizeofResource(module, info);
    if (!data || size == 0)
        return E_FAIL;

    ComPointer<IWICImagingFactory> factory;
    HRESULT hr = GetWicFactory(factory.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IWICStream> stream;
    hr = factory->CreateStream(stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // The stream reads the resource in place without copying it. That works because the memory
    // stays mapped as long as the module is loaded; the cast only meets the parameter type.
    hr = stream->InitializeFromMemory(static_cast<BYTE*>(data), size);
    if (FAILED(hr))
        return hr;
    ComPointer<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad,
                                          decoder.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPointer<IWICBitmapFrameDecode> frame;
    hr = decoder->GetFrame(0, frame.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // The stream, decoder and factory must live until this returns, because the pixels are read
    // through them during the call.
    return ConvertScaledToDpi(factory, target, frame, out);
}
