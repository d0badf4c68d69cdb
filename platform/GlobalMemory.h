// Windows global memory (GPTR) on Linux: zero-filled heap blocks whose handle is the block itself.
#pragma once

#include <cstddef>

namespace platform
{

// Allocates a zero-filled block; null on failure. A zero size still gives a (1-byte) block, so
// that it is not mistaken for a failure.
void* GlobalAlloc(std::size_t size);

// Returns the block for a handle made by GlobalAlloc; null for null.
void* GlobalLock(void* handle);

// Nothing to do for fixed memory; kept so callers read like their Windows form.
void GlobalUnlock(void* handle);

// Frees a block made by GlobalAlloc; null is ignored.
void GlobalFree(void* handle);

// The size of a block made by GlobalAlloc that has not been freed (1 for a zero-size request,
// which gets a 1-byte block); 0 for any other handle.
std::size_t GlobalSize(const void* handle);

// True when the handle was made by GlobalAlloc and has not been freed. Lets callers that
// mix memory regimes free each handle by the regime that allocated it.
bool IsGlobalHandle(const void* handle);

} // namespace platform
