// The global allocation: every new, new[] and mbaseMalloc comes from malloc, and exhaustion ends the program.
#include "mbase/Memory.h"

#include <cstdlib>
#include <new>

#include "mbase/Assert.h"
#include "mbase/Log.h"

namespace {

// Reporting may itself allocate; a failure while reporting must not recurse.
thread_local bool reporting = false;

[[noreturn]] void allocationFailed() {
    if (reporting) std::abort();
    reporting = true;
    Log::getLog()->log(u"malloc returned null", 4);
    assertionFailed(__FILE__, __LINE__, "p != null", String());
}

void* allocate(size_t size) {
    // malloc(0) may answer null; a zero-byte request still gets a unique address.
    void* p = std::malloc(size ? size : 1);
    if (!p) allocationFailed();
    return p;
}

}  // namespace

void* mbaseMalloc(size_t size) {
    return allocate(size);
}

void* mbaseMallocArray(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) allocationFailed();
    return allocate(count * size);
}

void mbaseFree(void* p) {
    std::free(p);
}

// The thread checker's runtime, linked statically by clang, defines the global new and delete itself and must see
// every allocation: under it the program keeps the runtime's.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MBASE_RUNTIME_OWNS_NEW 1
#endif
#endif

#ifndef MBASE_RUNTIME_OWNS_NEW
void* operator new(size_t size) {
    return allocate(size);
}

void* operator new[](size_t size) {
    return allocate(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#endif  // MBASE_RUNTIME_OWNS_NEW
