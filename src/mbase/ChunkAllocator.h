// Arena of linked chunks with bump allocation; memory goes back only as a whole (freeAll or destruction).
#pragma once

#include <cstddef>

// Each chunk and each own block starts with a pointer-sized link to the one obtained before it, so a chunk
// of n bytes offers n - sizeof(void*) usable bytes (4088 of 4096 on a 64-bit host).
class ChunkAllocator {
public:
    static constexpr size_t LINK_SIZE = sizeof(void*);

    explicit ChunkAllocator(size_t chunkSize);
    ~ChunkAllocator();
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;

    // size bytes at an address that is a multiple of alignment (0 or 1: unaligned; 2, 4 and 8 supported;
    // anything else logs "ChunkAllocator: unsupported alignment." and fails an assertion).
    void* alloc(size_t size, int alignment);
    // Declares size bytes free for the statistics; the memory stays in the arena until freeAll.
    void release(size_t size) { released += size; }
    // Returns every chunk and own block and resets everything but the chunk size.
    void freeAll();
    // Exchanges the complete state of the two arenas.
    void swap(ChunkAllocator& other);

    size_t getChunkSize() const { return chunkSize; }
    size_t getObtained() const { return obtained; }
    size_t getReleased() const { return released; }
    void setReleased(size_t bytes) { released = bytes; }
    // Free bytes left at the end of the current chunk.
    size_t getRemaining() const { return remaining; }

private:
    void* obtain(size_t bytes);

    size_t chunkSize;
    size_t obtained = 0;
    size_t released = 0;
    size_t remaining = 0;
    char* next = nullptr;
    void* chunks = nullptr;
};

// Places an object in the arena; such objects are destroyed in place by their owner, never deleted.
void* operator new(size_t size, ChunkAllocator& arena, int alignment);
void operator delete(void* p, ChunkAllocator& arena, int alignment) noexcept;
