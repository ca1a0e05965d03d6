// A heap of blocks for map data: size-indexed free lists and a compaction that moves blocks and rewrites pointers.
#pragma once

#include <cstddef>
#include <cstdint>

// Blocks, headers and chunk links are laid out in pointer-sized words (8 bytes on 64-bit hosts).
class MemoryManager {
public:
    // Header of a used block; the data follows it. In a free block the words are reused (see the source).
    struct HMBlock {
        intptr_t elementSize;
        // Offsets (ended by a negative value) of the pointers each element holds into this manager.
        // During compaction the word forwards to the block's new data address.
        const int32_t* pointerOffsets;
        intptr_t count;
    };
    // A record outside the manager that holds pointers into it.
    struct FixedEntry {
        FixedEntry* next;
        void* record;
        const int32_t* pointerOffsets;
    };

    static constexpr int SIZE_LISTS = 1024;
    // Blocks of this size and larger live on the large list.
    static constexpr intptr_t LARGE_BLOCK = 4096;
    static constexpr intptr_t GRANULE = sizeof(intptr_t);
    static constexpr intptr_t HEADER = sizeof(HMBlock);
    static constexpr intptr_t CHUNK_HEADER = 2 * sizeof(intptr_t);

    explicit MemoryManager(intptr_t chunkSize);
    // Every block must have been freed; fixed entries are not released.
    ~MemoryManager();

    void setChunkSize(intptr_t size);
    // Data address of a new block of count elements of elementSize bytes.
    void* alloc(intptr_t elementSize, intptr_t count, const int32_t* pointerOffsets);
    void free(void* data);
    FixedEntry* addFixed(void* record, const int32_t* pointerOffsets);
    void removeFixed(void* record);
    // Packs the oldest chunk, moving its live blocks and rewriting the pointers to them.
    void compact();
    // Bytes held in chunks (with their headers); the free bytes go through freeBytesOut when given.
    intptr_t getSize(intptr_t* freeBytesOut) const;
    // Drops every block and chunk; the fixed entries stay.
    void freeAll();
    int getBlockCount() const { return blocks; }

    // Rounds up to the block granule (the rule of the chunk sizes).
    static intptr_t roundUp(intptr_t size) { return (size + GRANULE - 1) & ~(GRANULE - 1); }

    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

private:
    struct Chunk {
        Chunk* next;
        intptr_t dataSize;
    };

    char** headFor(intptr_t blockSize);
    void pushFree(char* block, intptr_t blockSize);
    static void unlinkFree(char* block);
    char* takeFree(intptr_t blockSize);
    void rewritePointers(char* data, intptr_t elementSize, intptr_t count, const int32_t* offsets, char* oldFirst,
                         char* oldEnd);
    void releaseChunks();

    intptr_t totalBytes = 0;
    intptr_t freeBytes = 0;
    intptr_t chunkSize;
    int blocks = 0;
    char** sizeLists;
    char* largeFree = nullptr;
    FixedEntry* fixed = nullptr;
    Chunk* chunks = nullptr;
};
