#pragma once
// The three process-wide graphics factories. Each is made on first use and handed out with a
// reference for the caller; a failed creation is returned and tried again at the next call.

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

HRESULT GetD2DFactory(ID2D1Factory** out);
HRESULT GetDWriteFactory(IDWriteFactory** out);

// The work areas' Direct2D factories: each work area draws through a factory of its own, apart
// from the bars' one, taken here and given back when the work area goes. A factory given back
// is kept for the next work area that takes one, and like the shared one never released.
HRESULT TakeWorkAreaD2DFactory(ID2D1Factory** out);
void GiveBackWorkAreaD2DFactory(ID2D1Factory* factory);

// Needs COM initialised on the calling thread.
HRESULT GetWicFactory(IWICImagingFactory** out);

// Empties the WIC factory's holder; called before COM is shut down.
HRESULT ReleaseWicFactory();
