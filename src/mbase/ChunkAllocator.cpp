// Arena allocation: a pointer bump inside the current chunk, new chunks or own blocks when it is used up.
#include "mbase/ChunkAllocator.h"

#include <utility>

#include "mbase/Assert.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_ARENA_POISON 1
#endif
#endif

#ifdef OSTREL_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace {

// alignment is 1, 2, 4 or 8: a mask, not a division (which would cost more than the rest of an allocation).
size_t gapFor(const char* address, size_t alignment) {
    return (0 - reinterpret_cast<uintptr_t>(address)) & (alignment - 1);
}

// A kept chunk is off limits until it is handed out again: a pointer kept past freeAll is still reported.
void poison(void* chunk, size_t size) {
#ifdef OSTREL_ARENA_POISON
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(chunk) + ChunkAllocator::LINK_SIZE, size - ChunkAllocator::LINK_SIZE);
#else
    (void)chunk;
    (void)size;
#endif
}

void unpoison(void* chunk, size_t size) {
#ifdef OSTREL_ARENA_POISON
    ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(chunk) + ChunkAllocator::LINK_SIZE, size - ChunkAllocator::LINK_SIZE);
#else
    (void)chunk;
    (void)size;
#endif
}

void*& linkOf(void* block) { return *static_cast<void**>(block); }

void freeList(void*& head) {
    while (head) {
        void* older = linkOf(head);
        mbaseFree(head);
        head = older;
    }
}

}  // namespace

ChunkAllocator::ChunkAllocator(size_t chunkSize) : chunkSize(chunkSize) {}

ChunkAllocator::~ChunkAllocator() {
    freeAll();
    freeList(spare);
}

char* ChunkAllocator::obtainChunk() {
    void* chunk = spare;
    if (chunk) {
        spare = linkOf(chunk);
        kept -= chunkSize;
        unpoison(chunk, chunkSize);
    } else {
        chunk = mbaseMalloc(chunkSize);
    }
    linkOf(chunk) = chunks;
    chunks = chunk;
    obtained += chunkSize;
    return static_cast<char*>(chunk);
}

char* ChunkAllocator::obtainBlock(size_t bytes) {
    void* block = mbaseMalloc(bytes);
    linkOf(block) = blocks;
    blocks = block;
    obtained += bytes;
    return static_cast<char*>(block);
}

void* ChunkAllocator::allocOutside(size_t size, int alignment) {
    if (alignment != 0 && alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) {
        Log::getLog()->log(u"ChunkAllocator: unsupported alignment.", 4);
        MASSERT(0);
    }
    size_t align = alignment < 2 ? 1 : static_cast<size_t>(alignment);
    // Sizes near the address range cannot be served; they fail like an exhausted allocation.
    if (size > SIZE_MAX / 2) return mbaseMallocArray(SIZE_MAX, 2);

    size_t gap = next ? gapFor(next, align) : 0;
    if (next && getRemaining() >= gap + size) {
        char* result = next + gap;
        next += gap + size;
        return result;
    }
    if (size + LINK_SIZE < chunkSize / 2) {
        char* chunk = obtainChunk();
        released += getRemaining();
        char* start = chunk + LINK_SIZE;
        char* result = start + gapFor(start, align);
        next = result + size;
        end = chunk + chunkSize;
        return result;
    }
    // A large request gets a block of its own; the current chunk stays current.
    char* block = obtainBlock(size + LINK_SIZE + align - 1);
    char* start = block + LINK_SIZE;
    return start + gapFor(start, align);
}

void ChunkAllocator::freeAll() {
    freeList(blocks);
    // Kept chunks this round did not need would only hold a past peak: they go, this round's chunks stay.
    freeList(spare);
    spare = chunks;
    chunks = nullptr;
    kept = 0;
    for (void* chunk = spare; chunk; chunk = linkOf(chunk)) {
        kept += chunkSize;
        poison(chunk, chunkSize);
    }
    obtained = 0;
    released = 0;
    next = nullptr;
    end = nullptr;
}

void ChunkAllocator::swap(ChunkAllocator& other) {
    std::swap(chunkSize, other.chunkSize);
    std::swap(obtained, other.obtained);
    std::swap(released, other.released);
    std::swap(kept, other.kept);
    std::swap(next, other.next);
    std::swap(end, other.end);
    std::swap(chunks, other.chunks);
    std::swap(blocks, other.blocks);
    std::swap(spare, other.spare);
}

void* operator new(size_t size, ChunkAllocator& arena, int alignment) {
    return arena.alloc(size, alignment);
}

void operator delete(void*, ChunkAllocator&, int) noexcept {}
