#pragma once
// The buffer negotiation the test filters' output pins share.

#include <windows.h>

#include <dshow.h>

namespace TestSupport {

// Asks `allocator` for at least `buffers` buffers of at least `bytes` bytes each, on top of what
// the downstream pin put in `request`; E_FAIL when the allocator grants smaller buffers.
HRESULT RequestBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, long buffers, long bytes);

} // namespace TestSupport
