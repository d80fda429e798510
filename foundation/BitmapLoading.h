#pragma once
// Image files and embedded image resources turned into Direct2D bitmaps of a render target.
// Each loader returns the HRESULT of the first step that fails and then hands out no bitmap.

#include <d2d1.h>

// Frame 0 of an image file. When width or height is not 0 the image is scaled to that size;
// a 0 in one of them keeps the aspect ratio. Both 0: the image's own size.
HRESULT LoadBitmapFromFile(ID2D1RenderTarget* target, const wchar_t* path, UINT width, UINT height, ID2D1Bitmap** out);

// Frame 0 of an image file, its pixel size taken as DIPs and converted to pixels.
HRESULT LoadBitmapFromFileScaled(ID2D1RenderTarget* target, const wchar_t* path, ID2D1Bitmap** out);

// An image embedded in the program's resources (resource type such as L"PNG"), its pixel size
// taken as DIPs and converted to pixels. E_FAIL when the resource cannot be found or loaded.
HRESULT LoadBitmapFromResource(ID2D1RenderTarget* target, UINT resourceId, const wchar_t* resourceType,
                               ID2D1Bitmap** out);
