// Pictures between the work area and image files: the snapshot as a JPEG file, a picture file
// opened as the page or imported as an annotation, the annotations (or the selected area, or
// the annotation in progress) exported, and the selection commands that turn the selected area
// into a picture annotation backed by a PNG file in the temporary folder.
//
// Every file is written to a side file first and moved into place once complete, so a failed
// write leaves neither a partial file nor a damaged earlier one.

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "drawing/AnnotationKind.h"
#include "drawing/DrawDevice.h"
#include "drawing/SnapshotResult.h"
#include "foundation/BitmapLoading.h"
#include "foundation/DisplayScaling.h"
#include "foundation/FileHelpers.h"

namespace {

// The function-local static is one slot returned by reference, so the replace function can assign
// through the call while the file-name code reads the same slot.
DrawDevice::LocalTimeSource& CurrentLocalTimeSource() {
    static DrawDevice::LocalTimeSource source = GetLocalTime;
    return source;
}

// The container of a path's extension (the text from the last dot, ASCII letters lowered).
GUID ContainerForPath(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    std::wstring extension = dot == std::wstring::npos ? std::wstring() : path.substr(dot);
    // Only A to Z are lowered, by offset, so the result does not depend on the locale: "PHOTO.JPG"
    // gives ".jpg".
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    if (extension == L".jpg" || extension == L".jpeg" || extension == L".jpe" || extension == L".jfif")
        return GUID_ContainerFormatJpeg;
    if (extension == L".tif" || extension == L".tiff")
        return GUID_ContainerFormatTiff;
    if (extension == L".gif")
        return GUID_ContainerFormatGif;
    if (extension == L".png")
        return GUID_ContainerFormatPng;
    if (extension == L".wmp")
        return GUID_ContainerFormatWmp;
    // Everything unmatched is written as BMP, including ".bmp" itself and a path with no dot at
    // all.
    return GUID_ContainerFormatBmp;
}

// `folder` + `stem` + `extension`, or, when that file exists already, the first free name with
// " (2)", " (3)", ... before the extension, so a second file of the same moment keeps the first.
std::wstring FreeFileName(const std::wstring& folder, const std::wstring& stem, const std::wstring& extension) {
    std::wstring path = folder + stem + extension;
    // The limit keeps the search finite. If the plain name and the numbers 2 to 9999 are all
    // taken, the "(9999)" name is returned even though it exists, and the later move into place
    // replaces that file.
    for (int n = 2; FileExists(path) && n < 10000; ++n)
        path = folder + stem + L" (" + std::to_wstring(n) + L")" + extension;
    return path;
}

// An empty folder stays empty, which keeps the file name relative to the current directory; a lone
// backslash would point at the root of the drive instead.
std::wstring WithBackslash(const std::wstring& folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        return folder + L"\\";
    return folder;
}

// Moves the first and last point, the corners of a selection, by `d` right and down: a picture
// made from the selection is placed beside it.
void ShiftCorners(std::vector<D2D1_POINT_2F>* points, float d) {
    // The vector must hold at least one point, since front and back of an empty vector are
    // undefined; the callers test this first. Both corners move equally, so the width and height
    // of the area stay the same.
    points->front().x += d;
    points->front().y += d;
    points->back().x += d;
    points->back().y += d;
}

} // namespace

// The previous source is returned so that the caller can put it back. A null source restores
// GetLocalTime, so the slot is never null and is called without a check.
DrawDevice::LocalTimeSource DrawDevice::ReplaceLocalTimeSource(LocalTimeSource source) {
    LocalTimeSource previous = CurrentLocalTimeSource();
    CurrentLocalTimeSource() = source ? source : GetLocalTime;
    return previous;
}

// ---- writing ----

HRESULT DrawDevice::MakeSoftwareTarget(UINT32 width, UINT32 height, float dpiX, float dpiY, IWICBitmap** bitmap,
                                       ID2D1RenderTarget** target) {
    if (!m_pWICFactory || !m_pD2DFactory)
        return E_FAIL;
    // This also catches areas less than one pixel wide or high, because callers truncate their
    // sizes to whole numbers before coming here.
    if (width == 0 || height == 0)
        return E_INVALIDARG;
    HRESULT hr =
        m_pWICFactory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnDemand, bitmap);
    if (FAILED(hr))
        return hr;
    // The target draws straight into the memory of the WIC bitmap, so the bitmap can go to the
    // encoder as soon as EndDraw has succeeded. The premultiplied BGRA format has to match the
    // bitmap created above. A DPI of 0 selects the default of 96, where one drawing unit is one
    // pixel.
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        dpiX, dpiY);
    return m_pD2DFactory->CreateWicBitmapRenderTarget(*bitmap, properties, target);
}

// Encodes a finished bitmap through a chain in which each step runs only if the ones before it
// succeeded, so the first error is the one returned. Drawing into the bitmap must have ended
// before the call.
HRESULT DrawDevice::WritePictureFile(const std::wstring& path, IWICBitmap* bitmap, UINT32 width, UINT32 height,
                                     bool setSize, bool jpegQuality) {
    if (!m_pWICFactory)
        return E_FAIL;
    if (!bitmap)
        return E_POINTER;
    const std::wstring sidePath = path + L".writing";
    HRESULT hr;
    {
        ComPointer<IWICStream> stream;
        ComPointer<IWICBitmapEncoder> encoder;
        ComPointer<IWICBitmapFrameEncode> frame;
        ComPointer<IPropertyBag2> bag;
        hr = m_pWICFactory->CreateStream(stream.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = stream->InitializeFromFilename(sidePath.c_str(), GENERIC_WRITE);
        // The container comes from the final path. The side path ends in ".writing", which would
        // select BMP for every file.
        if (SUCCEEDED(hr))
            hr = m_pWICFactory->CreateEncoder(ContainerForPath(path), nullptr, encoder.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
            hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
        if (SUCCEEDED(hr))
            hr = encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), bag.ReleaseAndGetAddressOf());
        // Encoder options count only if they are in the bag before the frame is initialized with
        // it. ImageQuality is a float from 0 to 1, so 75 percent is written as 0.75.
        if (SUCCEEDED(hr) && jpegQuality && bag) {
            PROPBAG2 option = {};
            option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_R4;
            value.fltVal = 75.0f / 100.0f;
            bag->Write(1, &option, &value);
        }
        // Without a requested quality no options are passed and the encoder keeps its defaults.
        if (SUCCEEDED(hr))
            hr = frame->Initialize(jpegQuality ? bag.Get() : nullptr);
        // When the size is not set, WriteSource takes it from the bitmap, because it is given no
        // source rectangle.
        if (SUCCEEDED(hr) && setSize)
            hr = frame->SetSize(width, height);
        if (SUCCEEDED(hr)) {
            // "Don't care" leaves the choice to the encoder, which writes the format it picked
            // back into this variable; that is why it is not a constant.
            WICPixelFormatGUID format = GUID_WICPixelFormatDontCare;
            hr = frame->SetPixelFormat(&format);
        }
        if (SUCCEEDED(hr))
            hr = frame->WriteSource(bitmap, nullptr);
        // The commits go from the inside out: the frame, then the encoder that holds it, then the
        // stream beneath. An encoder cannot be committed while its frame is still open.
        if (SUCCEEDED(hr))
            hr = frame->Commit();
        if (SUCCEEDED(hr))
            hr = encoder->Commit();
        if (SUCCEEDED(hr) && stream)
            hr = stream->Commit(STGC_DEFAULT);
        // The stream closes its file when the last reference goes, at the end of this block.
    }
    // This has to come after the block above: while the stream still holds the side file open, the
    // move could fail with a sharing violation. An existing file at the path is replaced only now.
    if (SUCCEEDED(hr) && !MoveFileExW(sidePath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        hr = HRESULT_FROM_WIN32(GetLastError());
    // If the failure came before the side file existed, the delete does nothing, and hr still
    // carries the original error.
    if (FAILED(hr))
        DeleteFileW(sidePath.c_str());
    return hr;
}

// ---- snapshot ----

HRESULT DrawDevice::SaveSnapshot(std::wstring folder, int mode) {
    CritSecGuard guard(m_lock);
    // Before the first frame and with no picture opened only the drawing board has a page to take.
    if (!m_pFrameBitmap && !m_pPictureBitmap && mode != 2)
        return kSnapshotNoPicture;

    // The latest frame copy at its own size; else the opened picture, else the frame size.
    const bool haveCopy = m_pFrameCopy && m_frameCopyWidth != 0 && m_frameCopyHeight != 0;
    // Opening a picture drops the frame copy and sets the frame size to the picture's pixels, so
    // the fallback size here is then the picture's own.
    UINT32 width = haveCopy ? m_frameCopyWidth : m_frameWidth;
    UINT32 height = haveCopy ? m_frameCopyHeight : m_frameHeight;
    // Mode 2 passes the first check without any picture, so the size can still be zero here.
    if (width == 0 || height == 0)
        return E_FAIL;

    SYSTEMTIME now = {};
    CurrentLocalTimeSource()(&now);
    wchar_t stem[64];
    // Month, day and time are zero-padded so that names sort in time order; 9:07:02 becomes
    // 090702. Two snapshots within one second share this stem, and FreeFileName numbers the
    // second.
    swprintf(stem, 64, L"%d-%02d-%02d-%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    const std::wstring path = FreeFileName(WithBackslash(folder), stem, L".jpg");

    ComPointer<IWICBitmap> bitmap;
    ComPointer<ID2D1RenderTarget> target;
    HRESULT hr =
        MakeSoftwareTarget(width, height, 0.0f, 0.0f, bitmap.ReleaseAndGetAddressOf(), target.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;

    ComPointer<ID2D1Bitmap> source;
    if (haveCopy) {
        hr = FrameCopyBitmap(target, source.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
    } else {
        // m_pPictureBitmap was loaded for the window's target, and a Direct2D bitmap is tied to
        // the resources of the target that made it, so the copy loaded for software drawing is
        // used. It may be null, in which case only the page colour and the annotations are drawn.
        source = m_pPictureSoftwareBitmap;
    }

    // The annotations, scaled from canvas to snapshot pixels.
    ComPointer<ID2D1Bitmap> layer;
    ComPointer<ID2D1BitmapRenderTarget> compatible;
    // The layer is optional: without a compatible target or a canvas size it stays null and the
    // snapshot is saved without annotations. The size test also prevents a division by zero below.
    if (SUCCEEDED(target->CreateCompatibleRenderTarget(compatible.ReleaseAndGetAddressOf())) && m_canvasWidth &&
        m_canvasHeight) {
        // The smaller ratio keeps the whole canvas inside the snapshot without distortion. A
        // 1280×720 canvas in a 1920×1200 snapshot gives min(1.5, 1.67) = 1.5.
        const float scale =
            std::min(static_cast<float>(width) / m_canvasWidth, static_cast<float>(height) / m_canvasHeight);
        RenderLayer(compatible, layer.ReleaseAndGetAddressOf(), scale);
    }

    const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    target->BeginDraw();
    target->Clear(m_pageColor);
    D2D1_MATRIX_3X2_F base;
    target->GetTransform(&base);
    // The flips, zoom and rotation turn about the centre of the snapshot and apply to the picture
    // alone.
    target->SetTransform(OutputTransform(base, D2D1::Point2F(width / 2.0f, height / 2.0f)));
    if (source) {
        const D2D1_SIZE_F size = source->GetSize();
        target->DrawBitmap(source, D2D1::RectF(0.0f, 0.0f, size.width, size.height), 1.0f,
                           D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    // The original transform has to be back before the layer is drawn, or the annotations would be
    // flipped, zoomed and rotated along with the picture.
    target->SetTransform(base);
    if (layer)
        target->DrawBitmap(layer, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    // Direct2D drawing calls return nothing; their errors surface here, so this check decides
    // whether there is an image worth writing.
    hr = target->EndDraw();
    if (FAILED(hr))
        return hr;

    hr = WritePictureFile(path, bitmap, width, height, true, true);
    // The path is remembered and the tip posted only once the file is in place. The tip shows the
    // part after the last slash of either kind.
    if (SUCCEEDED(hr)) {
        m_lastSnapshotPath = path;
        const size_t slash = path.find_last_of(L"\\/");
        PostTip(L"Save Image", slash == std::wstring::npos ? path : path.substr(slash + 1),
                L"Resources\\button_snapshoot.png", 217);
    }
    return hr;
}

// ---- opening and importing ----

HRESULT DrawDevice::OpenPicture(std::wstring path) {
    CritSecGuard guard(m_lock);
    ComPointer<ID2D1Bitmap> picture;
    // The picture is loaded into a local first, so an unreadable file leaves the page already open
    // untouched.
    HRESULT hr = LoadBitmapFromFile(m_pHwndCRT, path.c_str(), 0, 0, picture.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    const D2D1_SIZE_U size = picture->GetPixelSize();
    if (size.width == 0 || size.height == 0)
        return E_INVALIDARG;
    m_pPictureBitmap = picture;
    m_openedPicturePath = path;
    m_frameWidth = size.width;
    m_frameHeight = size.height;
    Relayout(FALSE);
    // The same file is loaded a second time for software drawing; SaveSnapshot uses this bitmap
    // when there is no frame copy. The result of this load is what the caller gets back.
    hr = LoadBitmapFromFile(m_pWicDRT, path.c_str(), 0, 0, m_pPictureSoftwareBitmap.ReleaseAndGetAddressOf());
    // A snapshot now takes the picture rather than an older frame.
    m_pFrameCopy.reset();
    // The sizes are cleared together with the buffer, since the snapshot code tests all of them to
    // decide whether a copy exists.
    m_frameCopyBytes = 0;
    m_frameCopyWidth = 0;
    m_frameCopyHeight = 0;
    return hr;
}

HRESULT DrawDevice::ImportPicture(std::wstring path) {
    CritSecGuard guard(m_lock);
    m_picturePath = path;
    // Starting from failure makes a missing window target take the same path as an unreadable
    // file.
    HRESULT hr = E_FAIL;
    if (m_pHwndCRT)
        hr = LoadBitmapFromFile(m_pHwndCRT, path.c_str(), 0, 0, m_pImportBitmap.ReleaseAndGetAddressOf());
    UINT32 pw = 0, ph = 0;
    if (SUCCEEDED(hr) && m_pImportBitmap && m_canvasWidth) {
        const D2D1_SIZE_U pixels = m_pImportBitmap->GetPixelSize();
        // Pictures are sized as if the canvas were 1920 wide. On a 1280 wide canvas r is 1.5, so a
        // 600×300 picture becomes 400×200. The casts round down, so a picture one pixel wide
        // becomes 0 there and is rejected below.
        const float r = 1920.0f / static_cast<float>(m_canvasWidth);
        pw = static_cast<UINT32>(pixels.width / r);
        ph = static_cast<UINT32>(pixels.height / r);
    }
    // An unreadable picture, or one too small to show on this canvas, is not imported.
    if (FAILED(hr) || pw == 0 || ph == 0) {
        m_pImportBitmap = nullptr;
        // The import tool is given up as well, so that it does not stay selected with no picture
        // to place.
        if (m_tool == AnnotationKind::FilePicture)
            m_tool = m_cursorTool;
        return FAILED(hr) ? hr : E_INVALIDARG;
    }

    const D2D1_SIZE_F canvas = m_pHwndCRT->GetSize();
    // The picture is only ever shrunk, never enlarged. At 1600×1440 on a 1280×720 canvas f is
    // min(0.8, 0.5) = 0.5, which gives 800×720, centred from (240, 0) to (1040, 720).
    const float f = std::min(canvas.width / pw, canvas.height / ph);
    if (f < 1.0f) {
        pw = static_cast<UINT32>(pw * f);
        ph = static_cast<UINT32>(ph * f);
    }
    const D2D1_POINT_2F p0 = D2D1::Point2F((canvas.width - pw) * 0.5f, (canvas.height - ph) * 0.5f);
    const D2D1_POINT_2F p1 = D2D1::Point2F(p0.x + pw, p0.y + ph);
    // With another tool active the picture stays loaded and its path remembered, but no annotation
    // is placed.
    if (m_tool != AnnotationKind::FilePicture)
        return S_OK;

    // The handles of the previous annotation are hidden before the pointer to it is dropped, since
    // it can no longer be reached through m_currentOperation afterwards.
    if (m_currentOperation)
        m_currentOperation->ShowHandles(FALSE);
    m_currentOperation = nullptr;
    ComPointer<IDrawGeometryOperation> annotation;
    hr = NewAnnotation(AnnotationKind::FilePicture, annotation.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    annotation->SetScale(m_canvasScale, nullptr);
    annotation->SetSelectionTargetFlag(TRUE);
    annotation->SetImagePath(path);
    // The two points are opposite corners of the centred rectangle, top left first.
    annotation->AddPoint(m_pHwndCRT, p0.x, p0.y);
    annotation->AddPoint(m_pHwndCRT, p1.x, p1.y);
    annotation->LoadImages(m_pHwndCRT, m_pWicCRT);
    m_currentOperation = annotation;
    RefreshOperationCopies();

    // A new annotation starts a new line of edits, so undone steps can no longer be redone.
    ClearRedoList();
    // Undo is announced only when the layer already holds something, because the new annotation is
    // still in progress and not yet in it.
    if (m_drawingLayer.GetCount() > 0)
        PostEvent<RendererEvent::UndoAvailable>(true);
    PostEvent<RendererEvent::CutAvailable>(true);
    PostEvent<RendererEvent::CreateAvailable>(true);
    // The kind must be taken from the tool before the tool goes back to the cursor; the other way
    // round, the cursor would be recorded as the kind of this annotation.
    m_operationKind = m_tool;
    m_tool = m_cursorTool;
    m_operationState = OperationDrawing;
    Redraw();
    return S_OK;
}

// ---- export ----

HRESULT DrawDevice::ExportPicture(std::wstring path) {
    CritSecGuard guard(m_lock);
    // Both points start at zero, so with no points they are equal and the test for an annotation
    // in progress fails, leading to the export of the whole layer.
    D2D1_POINT_2F p0 = {}, p1 = {};
    if (!m_points.empty()) {
        p0 = m_points.front();
        p1 = m_points.back();
    }
    // A selected area comes first, then an annotation in progress, and the whole layer is what
    // remains.
    if (m_operationKind == AnnotationKind::Selection && m_operationState != OperationIdle && HasSelectedArea())
        return WriteSelectionPicture(path);

    ComPointer<IWICBitmap> bitmap;
    ComPointer<ID2D1RenderTarget> target;
    HRESULT hr;
    if (m_operationKind != AnnotationKind::Selection && m_operationState != OperationIdle &&
        (p0.x != p1.x || p0.y != p1.y)) {
        // The annotation in progress, in the area it covers.
        std::vector<D2D1_POINT_2F> bounds;
        if (m_currentOperation)
            m_currentOperation->GetBounds(&bounds);
        if (bounds.size() < 2)
            return E_FAIL;
        // The differences are used with their sign, so the first bound must be the top left corner
        // and the last the bottom right. Fractions are dropped, so an area under one pixel wide or
        // high ends in the failure below.
        const UINT32 width = static_cast<UINT32>(bounds.back().x - bounds.front().x);
        const UINT32 height = static_cast<UINT32>(bounds.back().y - bounds.front().y);
        if (width == 0 || height == 0)
            return E_FAIL;
        // One file pixel per canvas pixel, whatever the window's DPI.
        hr = MakeSoftwareTarget(width, height, 0.0f, 0.0f, bitmap.ReleaseAndGetAddressOf(),
                                target.ReleaseAndGetAddressOf());
        ComPointer<ID2D1Bitmap> picture;
        if (SUCCEEDED(hr))
            hr = RenderCurrentAnnotation(picture.ReleaseAndGetAddressOf(), bounds.front().x, bounds.front().y,
                                         bounds.back().x, bounds.back().y);
        if (SUCCEEDED(hr)) {
            target->BeginDraw();
            // Clearing to transparent black leaves everything outside the annotation transparent
            // in formats that keep alpha.
            target->Clear(D2D1::ColorF(0, 0.0f));
            target->DrawBitmap(picture,
                               D2D1::RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
                               1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
            hr = target->EndDraw();
        }
        if (SUCCEEDED(hr))
            hr = WritePictureFile(path, bitmap, width, height, false, false);
        return hr;
    }

    // The whole annotation layer at the canvas size.
    hr = MakeSoftwareTarget(m_canvasWidth, m_canvasHeight, 0.0f, 0.0f, bitmap.ReleaseAndGetAddressOf(),
                            target.ReleaseAndGetAddressOf());
    ComPointer<ID2D1BitmapRenderTarget> compatible;
    if (SUCCEEDED(hr))
        hr = target->CreateCompatibleRenderTarget(compatible.ReleaseAndGetAddressOf());
    ComPointer<ID2D1Bitmap> layer;
    // At scale 1 the annotations keep their canvas size, matching the target made just above.
    if (SUCCEEDED(hr))
        hr = RenderLayer(compatible, layer.ReleaseAndGetAddressOf(), 1.0f);
    if (SUCCEEDED(hr)) {
        target->BeginDraw();
        target->Clear(D2D1::ColorF(0, 0.0f));
        // Without a layer the picture is still written, fully transparent.
        if (layer) {
            target->DrawBitmap(
                layer, D2D1::RectF(0.0f, 0.0f, static_cast<float>(m_canvasWidth), static_cast<float>(m_canvasHeight)),
                1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
        hr = target->EndDraw();
    }
    if (SUCCEEDED(hr))
        hr = WritePictureFile(path, bitmap, m_canvasWidth, m_canvasHeight, true, false);
    return hr;
}

HRESULT DrawDevice::WriteSelectionPicture(std::wstring path) {
    // ExportPicture and the selection commands already hold this lock when they get here, so it
    // has to be one that the same thread can take again.
    CritSecGuard guard(m_lock);
    // Without a selected area there is nothing to write, and no file is made.
    if (m_operationKind != AnnotationKind::Selection || !HasSelectedArea() || !m_pSelectionBitmap2 || m_points.empty())
        return E_FAIL;
    const D2D1_POINT_2F p0 = m_points.front(), p1 = m_points.back();
    // A selection can be dragged in any direction, so the absolute difference is taken: corners
    // (300, 200) and (100, 50) give 200×150.
    const UINT32 width = static_cast<UINT32>(std::fabs(p1.x - p0.x));
    const UINT32 height = static_cast<UINT32>(std::fabs(p1.y - p0.y));
    ComPointer<IWICBitmap> bitmap;
    ComPointer<ID2D1RenderTarget> target;
    // One file pixel per selected pixel, whatever the window's DPI.
    HRESULT hr =
        MakeSoftwareTarget(width, height, 0.0f, 0.0f, bitmap.ReleaseAndGetAddressOf(), target.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0.0f));
    target->DrawBitmap(m_pSelectionBitmap2,
                       D2D1::RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 1.0f,
                       D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    hr = target->EndDraw();
    if (SUCCEEDED(hr))
        hr = WritePictureFile(path, bitmap, width, height, true, false);
    return hr;
}

// ---- selection pictures ----

// The selected pixels as a time-stamped PNG in the program's temporary folder, so that the new
// picture annotation can be loaded again later. False when there is no temporary folder.
bool DrawDevice::MakeSelectionPictureFile(IDrawGeometryOperation* annotation) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns 0 on failure and the length it needs when the buffer is too small, so
    // both mean there is no usable path.
    if (length == 0 || length > MAX_PATH)
        return false;
    const std::wstring folder = WithBackslash(temp) + L"MorvaneSoftware";
    // Creating a file does not create its folder, so the folder has to exist before the picture is
    // written.
    EnsureDirectory(folder);
    SYSTEMTIME now = {};
    CurrentLocalTimeSource()(&now);
    wchar_t stem[64];
    // Milliseconds are part of this stem, unlike that of a snapshot, so quick successive commands
    // rarely need a number added.
    swprintf(stem, 64, L"%d-%02d-%02d-%02d%02d%02d%03d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond, now.wMilliseconds);
    const std::wstring path = FreeFileName(folder + L"\\", stem, L".png");
    // The writer works only while the operation kind is still Selection, so callers must not
    // change it before this call. It uses just the distance between the corners, so it does not
    // matter whether they have been shifted already.
    WriteSelectionPicture(path);
    if (annotation)
        annotation->SetSelectionBitmap(m_pSelectionBitmap2, path);
    return true;
}

// Acts only when the tool is SelectionPicture, and then by the kind of the current operation: a
// selected area becomes a picture annotation, while a rectangle, ellipse or file picture is
// duplicated. Both results are offset by d and left in progress rather than committed.
void DrawDevice::CreateFromSelection() {
    CritSecGuard guard(m_lock);
    const float d = ScaleToDesktopDpi(20.0f);
    if (m_tool == AnnotationKind::SelectionPicture && m_operationKind == AnnotationKind::Selection) {
        // CutSelection reads this mark: a later cut then discards the picture instead of clearing
        // the canvas area.
        m_selectionPictureReady = 1;
        ComPointer<IDrawGeometryOperation> annotation;
        if (FAILED(NewAnnotation(AnnotationKind::SelectionPicture, annotation.ReleaseAndGetAddressOf())))
            return;
        annotation->SetScale(m_canvasScale, nullptr);
        annotation->SetSelectionTargetFlag(TRUE);
        annotation->SetBitmap(m_pSelectionBitmap);
        m_currentOperation = annotation;
        if (!MakeSelectionPictureFile(annotation))
            return;
        if (m_pHwndCRT && !m_points.empty()) {
            // The shift changes m_points itself, so the stored corners follow the new picture and
            // repeating the command moves on by another d.
            ShiftCorners(&m_points, d);
            annotation->AddPoint(m_pHwndCRT, m_points.front().x, m_points.front().y);
            annotation->AddPoint(m_pHwndCRT, m_points.back().x, m_points.back().y);
        }
        // The bounding points are copied after the corners have been added, so that they describe
        // the annotation in its new place.
        annotation->CopyBoundingPoints(&m_boundingPoints);
        ClearRedoList();
        if (m_drawingLayer.GetCount() > 0)
            PostEvent<RendererEvent::UndoAvailable>(true);
        m_tool = m_cursorTool;
        // Without selected pixels there is nothing to place, so the operation ends instead of
        // staying in progress.
        m_operationState = m_pSelectionBitmap ? OperationDrawing : OperationIdle;
        Redraw();
        return;
    }
    if (m_tool == AnnotationKind::SelectionPicture &&
        (m_operationKind == AnnotationKind::Rectangle || m_operationKind == AnnotationKind::Ellipse ||
         m_operationKind == AnnotationKind::FilePicture)) {
        if (m_currentOperation)
            m_currentOperation->ShowHandles(FALSE);
        ComPointer<IDrawGeometryOperation> annotation;
        // The duplicate takes the kind of the current operation, and m_operationKind is left as it
        // is because it still fits.
        if (FAILED(NewAnnotation(m_operationKind, annotation.ReleaseAndGetAddressOf())))
            return;
        annotation->SetScale(m_canvasScale, nullptr);
        // The path is set for all three kinds, but images are loaded only for a file picture.
        annotation->SetImagePath(m_picturePath);
        if (m_pHwndCRT && !m_points.empty()) {
            ShiftCorners(&m_points, d);
            annotation->AddPoint(m_pHwndCRT, m_points.front().x, m_points.front().y);
            annotation->AddPoint(m_pHwndCRT, m_points.back().x, m_points.back().y);
            if (m_operationKind == AnnotationKind::FilePicture)
                annotation->LoadImages(m_pHwndCRT, m_pWicCRT);
        }
        m_currentOperation = annotation;
        annotation->CopyBoundingPoints(&m_boundingPoints);
        m_tool = m_cursorTool;
        ClearRedoList();
        if (m_drawingLayer.GetCount() > 0)
            PostEvent<RendererEvent::UndoAvailable>(true);
        m_operationState = OperationDrawing;
        Redraw();
        return;
    }
    // Any other combination does nothing except return to the cursor tool.
    m_tool = m_cursorTool;
}

// Cutting a selected area makes two annotations: one that clears the area and is committed at
// once, and a picture of the pixels that stays in progress beside it. For a shape or file picture
// in progress it simply drops that annotation.
void DrawDevice::CutSelection() {
    CritSecGuard guard(m_lock);
    const float d = ScaleToDesktopDpi(20.0f);
    if (m_tool == AnnotationKind::Cut && m_operationKind == AnnotationKind::Selection) {
        // Without a current operation the kind stays 0 and the ready mark decides alone.
        int k = 0;
        if (m_currentOperation)
            m_currentOperation->GetKind(&k);
        if (m_selectionPictureReady != 0 || k == AnnotationKind::SelectionPicture) {
            // Already turned into a picture: nothing more to cut.
            m_currentOperation = nullptr;
            m_tool = m_cursorTool;
            m_operationState = OperationIdle;
            PostEvent<RendererEvent::CutAvailable>(false);
            PostEvent<RendererEvent::CreateAvailable>(false);
            ClearRedoList();
            Redraw();
            return;
        }
        const bool havePoints = m_pHwndCRT && !m_points.empty();
        // The cut clears the selected area of the canvas.
        ComPointer<IDrawGeometryOperation> cut;
        if (SUCCEEDED(NewAnnotation(AnnotationKind::Cut, cut.ReleaseAndGetAddressOf()))) {
            cut->SetScale(m_canvasScale, nullptr);
            if (havePoints) {
                cut->SetBitmap(m_pSelectionBitmap);
                // The corners are used before they are shifted, so the cleared area is exactly
                // where the pixels were selected.
                cut->AddPoint(m_pHwndCRT, m_points.front().x, m_points.front().y);
                cut->AddPoint(m_pHwndCRT, m_points.back().x, m_points.back().y);
            }
            m_currentOperation = cut;
            cut->CopyBoundingPoints(&m_boundingPoints);
            // The cut is committed before the picture becomes the current operation, so it is
            // already in the layer when undo availability and the redraw are handled.
            CommitAnnotation(cut, TRUE);
        }
        // The selected pixels become a picture beside it.
        ComPointer<IDrawGeometryOperation> picture;
        if (FAILED(NewAnnotation(AnnotationKind::SelectionPicture, picture.ReleaseAndGetAddressOf())))
            return;
        picture->SetScale(m_canvasScale, nullptr);
        picture->SetSelectionTargetFlag(TRUE);
        m_currentOperation = picture;
        if (havePoints) {
            // Only now do the corners move, so the picture lands d to the right of and below the
            // hole left by the cut.
            ShiftCorners(&m_points, d);
            picture->SetBitmap(m_pSelectionBitmap);
            if (!MakeSelectionPictureFile(picture))
                return;
            picture->AddPoint(m_pHwndCRT, m_points.front().x, m_points.front().y);
            picture->AddPoint(m_pHwndCRT, m_points.back().x, m_points.back().y);
        }
        picture->CopyBoundingPoints(&m_boundingPoints);
        m_tool = m_cursorTool;
        m_operationState = m_pSelectionBitmap ? OperationDrawing : OperationIdle;
        ClearRedoList();
        Redraw();
        // The mark makes the next cut take the branch at the top, which removes the picture
        // instead of cutting again.
        ++m_selectionPictureReady;
        return;
    }
    if (m_tool == AnnotationKind::Cut &&
        (m_operationKind == AnnotationKind::Rectangle || m_operationKind == AnnotationKind::Ellipse ||
         m_operationKind == AnnotationKind::FilePicture)) {
        // The annotation was never committed to the layer, so dropping the pointer is enough and
        // nothing is added to undo.
        m_currentOperation = nullptr;
        m_tool = m_cursorTool;
        ClearRedoList();
        PostEvent<RendererEvent::CutAvailable>(false);
        PostEvent<RendererEvent::CreateAvailable>(false);
        Redraw();
        return;
    }
    m_tool = m_cursorTool;
}
