// The program's global allocation (exhaustion is fatal, never a null result) and its release.
#pragma once

#include <cstddef>

// malloc that never returns null: a failure logs "malloc returned null" and fails the assertion "p != null".
void* mbaseMalloc(size_t size);
// count * size bytes, not cleared; a product that overflows is treated as an allocation failure.
void* mbaseMallocArray(size_t count, size_t size);
void mbaseFree(void* p);
