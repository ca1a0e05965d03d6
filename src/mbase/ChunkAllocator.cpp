// Arena allocation: a pointer bump inside the current chunk, new chunks or own blocks when it is used up.
#include "mbase/ChunkAllocator.h"

#include <cstdint>
#include <utility>

#include "mbase/Assert.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"

namespace {

size_t gapFor(const char* address, size_t alignment) {
    size_t misalign = reinterpret_cast<uintptr_t>(address) % alignment;
    return misalign ? alignment - misalign : 0;
}

}  // namespace

ChunkAllocator::ChunkAllocator(size_t chunkSize) : chunkSize(chunkSize) {}

ChunkAllocator::~ChunkAllocator() {
    freeAll();
}

void* ChunkAllocator::obtain(size_t bytes) {
    void* block = mbaseMalloc(bytes);
    *static_cast<void**>(block) = chunks;
    chunks = block;
    obtained += bytes;
    return block;
}

void* ChunkAllocator::alloc(size_t size, int alignment) {
    if (alignment != 0 && alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) {
        Log::getLog()->log(u"ChunkAllocator: unsupported alignment.", 4);
        MASSERT(0);
    }
    size_t align = alignment < 2 ? 1 : static_cast<size_t>(alignment);
    // Sizes near the address range cannot be served; they fail like an exhausted allocation.
    if (size > SIZE_MAX / 2) return mbaseMallocArray(SIZE_MAX, 2);

    size_t gap = next ? gapFor(next, align) : 0;
    if (next && remaining >= gap + size) {
        char* result = next + gap;
        next += gap + size;
        remaining -= gap + size;
        return result;
    }
    if (size + LINK_SIZE < chunkSize / 2) {
        char* chunk = static_cast<char*>(obtain(chunkSize));
        released += remaining;
        char* start = chunk + LINK_SIZE;
        char* result = start + gapFor(start, align);
        next = result + size;
        remaining = chunkSize - static_cast<size_t>(next - chunk);
        return result;
    }
    // A large request gets a block of its own; the current chunk stays current.
    char* block = static_cast<char*>(obtain(size + LINK_SIZE + align - 1));
    char* start = block + LINK_SIZE;
    return start + gapFor(start, align);
}

void ChunkAllocator::freeAll() {
    while (chunks) {
        void* older = *static_cast<void**>(chunks);
        mbaseFree(chunks);
        chunks = older;
    }
    obtained = 0;
    released = 0;
    remaining = 0;
    next = nullptr;
}

void ChunkAllocator::swap(ChunkAllocator& other) {
    std::swap(chunkSize, other.chunkSize);
    std::swap(obtained, other.obtained);
    std::swap(released, other.released);
    std::swap(remaining, other.remaining);
    std::swap(next, other.next);
    std::swap(chunks, other.chunks);
}

void* operator new(size_t size, ChunkAllocator& arena, int alignment) {
    return arena.alloc(size, alignment);
}

void operator delete(void*, ChunkAllocator&, int) noexcept {}
