/*
 * Raises a buffer request to the caller's minimums and checks the size granted.
 */
#include "tests/support/PinBuffers.h"

namespace TestSupport {

HRESULT RequestBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, long buffers, long bytes) {
    if (!allocator || !request)
        return E_POINTER;
    // Larger downstream wishes stay: a request for 4 with a minimum of 1 remains 4.
    if (request->cBuffers < buffers)
        request->cBuffers = buffers;
    if (request->cbBuffer < bytes)
        request->cbBuffer = bytes;
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties can succeed with values other than those requested.
    return actual.cbBuffer >= bytes ? S_OK : E_FAIL;
}

} // namespace TestSupport
