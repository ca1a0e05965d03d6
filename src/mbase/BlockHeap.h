// The free lists and the chunk list that MemoryManager and ByteMemoryManager cut their blocks from.
#pragma once

#include <cstdint>

// A chunk is a two-word header (next chunk, data size) and a gapless run of blocks. A free block starts with
// its negated size (a negative first word marks it free), then the next free block of its list and the address
// of the word that points at it, so that it unlinks itself without a search. Blocks are never merged.
//
// The free blocks of LARGE_BLOCK bytes and more form one list, newest first, searched in that order. It is kept
// as bins of sizes (eight per power of two), each newest first, and a large free block keeps the number of its
// push in its fourth word: the first block of the list that a search accepts is the newest of the first blocks
// that each bin accepts, which takes a look at the bins' heads instead of a walk past every smaller block.
class BlockHeap {
public:
    static constexpr int SIZE_LISTS = 1024;
    // Blocks of this size and larger live on the large list.
    static constexpr intptr_t LARGE_BLOCK = 4096;
    static constexpr int BINS_PER_DOUBLING = 8;
    // Bins from LARGE_BLOCK (2^12) up to the largest size a word holds.
    static constexpr int LARGE_BINS = (63 - 12) * BINS_PER_DOUBLING;
    static constexpr int LIST_HEADS = SIZE_LISTS + LARGE_BINS;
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
    void unlinkFree(char* block);
    // Exchanges the lists, chunks and counters with other.
    void swapLists(BlockHeap& other);

    intptr_t totalBytes = 0;
    intptr_t freeBytes = 0;
    intptr_t chunkSize;
    int blocks = 0;
    // The size lists' heads (head i: blocks of exactly 4 x i bytes), then the large list's bins.
    char** sizeLists;
    Chunk* chunks = nullptr;

private:
    static constexpr int MARK_WORDS = (LIST_HEADS + 63) / 64;
    static intptr_t firstWord(const char* block) { return *reinterpret_cast<const intptr_t*>(block); }
    static int largeBin(intptr_t blockSize);
    // The smallest size of a large bin.
    static intptr_t binFloor(int bin);
    char** headFor(intptr_t blockSize);
    // The first head from index on (below end) that holds a block, or end.
    int nextHeld(int index, int end) const;
    char* takeLarge(intptr_t size, intptr_t smallestRest, LargeFit fit);
    char* takeFree(intptr_t size, intptr_t smallestRest, LargeFit fit);
    void clearLists();

    // A bit per head that holds a block.
    uint64_t held[MARK_WORDS];
    // Pushes onto the large list so far: the order of its blocks.
    uint64_t largePushes = 0;
    void releaseChunks();
};
