#pragma once
// The three process-wide graphics factories. Each is made on first use and handed out with a
// reference for the caller; a failed creation is returned and tried again at the next call.

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

HRESULT GetD2DFactory(ID2D1Factory** out);
HRESULT GetDWriteFactory(IDWriteFactory** out);

// Needs COM initialised on the calling thread.
HRESULT GetWicFactory(IWICImagingFactory** out);

// Empties the WIC factory's holder; called before COM is shut down.
HRESULT ReleaseWicFactory();
