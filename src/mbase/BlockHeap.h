// The free lists and the chunk list that MemoryManager and ByteMemoryManager cut their blocks from.
#pragma once

#include <cstdint>

// A chunk is a two-word header (next chunk, data size) and a gapless run of blocks. A free block starts with
// its negated size (a negative first word marks it free), then the next free block of its list and the address
// of the word that points at it, so that it unlinks itself without a search. Blocks are never merged.
class BlockHeap {
public:
    static constexpr int SIZE_LISTS = 1024;
    // Blocks of this size and larger live on the large list.
    static constexpr intptr_t LARGE_BLOCK = 4096;
    static constexpr intptr_t GRANULE = sizeof(intptr_t);
    static constexpr intptr_t CHUNK_HEADER = 2 * sizeof(intptr_t);

    void setChunkSize(intptr_t size) { chunkSize = roundUp(size); }
    // Bytes held in chunks (with their headers); the free bytes go through freeBytesOut when given.
    intptr_t getSize(intptr_t* freeBytesOut) const;
    // Drops every block and chunk and starts again with empty lists.
    void freeAll();
    int getBlockCount() const { return blocks; }

    // Rounds up to the block granule (the rule of the chunk sizes).
    static intptr_t roundUp(intptr_t size) { return (size + GRANULE - 1) & ~(GRANULE - 1); }

    BlockHeap(const BlockHeap&) = delete;
    BlockHeap& operator=(const BlockHeap&) = delete;

protected:
    struct Chunk {
        Chunk* next;
        intptr_t dataSize;
    };
    // How the large list is searched once the size lists had nothing.
    enum class LargeFit {
        // The first block of at least the size decides: it is taken if it fits, otherwise nothing is.
        FirstLargeEnough,
        // The search goes on past blocks that neither match exactly nor leave a large enough rest.
        FirstThatFits,
    };

    explicit BlockHeap(intptr_t chunkSize);
    ~BlockHeap();

    static bool isFree(const char* block) { return firstWord(block) < 0; }
    static intptr_t freeSize(const char* block) { return -firstWord(block); }
    static char* blocksOf(Chunk* chunk) { return reinterpret_cast<char*>(chunk) + CHUNK_HEADER; }

    // A free block of exactly size bytes or one that leaves a rest of at least smallestRest, unlinked from its
    // list; failing that, the whole data area of a new chunk of newChunkSize bytes. Its size goes to have.
    char* obtainBlock(intptr_t size, intptr_t smallestRest, LargeFit fit, intptr_t newChunkSize, intptr_t& have);
    void pushFree(char* block, intptr_t blockSize);
    static void unlinkFree(char* block);
    // Exchanges the lists, chunks and counters with other.
    void swapLists(BlockHeap& other);

    intptr_t totalBytes = 0;
    intptr_t freeBytes = 0;
    intptr_t chunkSize;
    int blocks = 0;
    char** sizeLists;
    char* largeFree = nullptr;
    Chunk* chunks = nullptr;

private:
    static intptr_t firstWord(const char* block) { return *reinterpret_cast<const intptr_t*>(block); }
    char** headFor(intptr_t blockSize);
    char* takeFree(intptr_t size, intptr_t smallestRest, LargeFit fit);
    void releaseChunks();
};
