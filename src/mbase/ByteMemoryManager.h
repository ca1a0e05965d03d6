// A heap of byte blocks for the map store: size-indexed free lists, no pointer bookkeeping, no compaction.
#pragma once

#include <cstdint>

// The header word is pointer-sized and a free block holds two links after it, so no block is below 24 bytes.
class ByteMemoryManager {
public:
    static constexpr int SIZE_LISTS = 1024;
    static constexpr intptr_t LARGE_BLOCK = 4096;
    static constexpr intptr_t GRANULE = sizeof(intptr_t);
    static constexpr intptr_t HEADER = sizeof(intptr_t);
    // next block and address of the pointing word, kept in a free block after its header.
    static constexpr intptr_t FREE_PART = 2 * sizeof(intptr_t);
    static constexpr intptr_t CHUNK_HEADER = 2 * sizeof(intptr_t);

    explicit ByteMemoryManager(intptr_t chunkSize);
    ~ByteMemoryManager();

    void setChunkSize(intptr_t size);
    void* alloc(intptr_t size);
    void free(void* data);
    intptr_t getSize(intptr_t* freeBytesOut) const;
    void freeAll();
    // Exchanges the complete state of the two heaps.
    void swap(ByteMemoryManager& other);
    // Walks every chunk block by block; the blocks must add up to each chunk's data size.
    void check() const;
    int getBlockCount() const { return blocks; }

    static intptr_t roundUp(intptr_t size) { return (size + GRANULE - 1) & ~(GRANULE - 1); }
    // Bytes a request of size occupies.
    static intptr_t blockSizeFor(intptr_t size) { return roundUp((size > FREE_PART ? size : FREE_PART) + HEADER); }

    ByteMemoryManager(const ByteMemoryManager&) = delete;
    ByteMemoryManager& operator=(const ByteMemoryManager&) = delete;

private:
    struct Chunk {
        Chunk* next;
        intptr_t dataSize;
    };

    char** headFor(intptr_t blockSize);
    void pushFree(char* block, intptr_t blockSize);
    static void unlinkFree(char* block);
    char* takeFree(intptr_t blockSize);
    void releaseChunks();

    intptr_t totalBytes = 0;
    intptr_t freeBytes = 0;
    intptr_t chunkSize;
    int blocks = 0;
    char** sizeLists;
    char* largeFree = nullptr;
    Chunk* chunks = nullptr;
};
