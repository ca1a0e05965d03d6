// Arena of linked chunks with bump allocation; memory goes back only as a whole (freeAll or destruction).
#pragma once

#include <cstddef>
#include <cstdint>

// Each chunk and each own block starts with a pointer-sized link to the one obtained before it, so a chunk
// of n bytes offers n - sizeof(void*) usable bytes (4088 of 4096 on a 64-bit host).
// freeAll keeps the chunks the round used (not the own blocks) for the arena's next round, so that an arena
// emptied and filled again does not give its memory back to the C library and ask for it again each time;
// chunks an earlier, larger round left over go back then, so an emptied arena holds at most what its last round
// used. The destructor returns everything.
class ChunkAllocator {
public:
    static constexpr size_t LINK_SIZE = sizeof(void*);

    explicit ChunkAllocator(size_t chunkSize);
    ~ChunkAllocator();
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;

    // size bytes at an address that is a multiple of alignment (0 or 1: unaligned; 2, 4 and 8 supported;
    // anything else logs "ChunkAllocator: unsupported alignment." and fails an assertion).
    void* alloc(size_t size, int alignment) {
        // The usual case inline: a supported alignment (bits 0, 1, 2, 4 and 8 of 0x117) in the current chunk.
        // The next address is rounded up in place (no separate gap), which keeps the chain from one allocation
        // to the next at three instructions.
        if (static_cast<unsigned>(alignment) <= 8 && (0x117u >> alignment & 1u) && next) {
            const uintptr_t mask = alignment > 1 ? static_cast<uintptr_t>(alignment) - 1 : 0;
            const uintptr_t start = (reinterpret_cast<uintptr_t>(next) + mask) & ~mask;
            const uintptr_t limit = reinterpret_cast<uintptr_t>(end);
            if (start <= limit && size <= limit - start) {
                char* result = next + (start - reinterpret_cast<uintptr_t>(next));
                next = result + size;
                return result;
            }
        }
        return allocOutside(size, alignment);
    }
    // Declares size bytes free for the statistics; the memory stays in the arena until freeAll.
    void release(size_t size) { released += size; }
    // Gives up every chunk and own block and resets everything but the chunk size; the chunks this round used
    // stay with the arena for reuse (inaccessible under the address sanitizer until then), older kept ones go.
    void freeAll();
    // Exchanges the complete state of the two arenas.
    void swap(ChunkAllocator& other);

    size_t getChunkSize() const { return chunkSize; }
    size_t getObtained() const { return obtained; }
    size_t getReleased() const { return released; }
    // Bytes of the chunks kept for the next round.
    size_t getKept() const { return kept; }
    void setReleased(size_t bytes) { released = bytes; }
    // Free bytes left at the end of the current chunk.
    size_t getRemaining() const { return static_cast<size_t>(end - next); }

private:
    // Everything alloc does not serve from the current chunk: checks, a new chunk or an own block.
    void* allocOutside(size_t size, int alignment);
    // A chunk of chunkSize bytes, a kept one when there is one, linked at the head of chunks.
    char* obtainChunk();
    // An own block of bytes, linked at the head of blocks.
    char* obtainBlock(size_t bytes);

    size_t chunkSize;
    size_t obtained = 0;
    size_t released = 0;
    size_t kept = 0;
    // The free bytes of the current chunk, or both null.
    char* next = nullptr;
    char* end = nullptr;
    // Chunks in use, newest first.
    void* chunks = nullptr;
    // Own blocks of large requests, newest first.
    void* blocks = nullptr;
    // Chunks kept by freeAll for the next round.
    void* spare = nullptr;
};

// Places an object in the arena; such objects are destroyed in place by their owner, never deleted.
void* operator new(size_t size, ChunkAllocator& arena, int alignment);
void operator delete(void* p, ChunkAllocator& arena, int alignment) noexcept;
