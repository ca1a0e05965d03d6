// The free lists and the chunk list that MemoryManager and ByteMemoryManager cut their blocks from.
#include "mbase/BlockHeap.h"

#include <cstring>
#include <utility>

#include "mbase/Memory.h"

namespace {

struct FreeBlock {
    intptr_t negatedSize;
    char* next;
    char** pointedFrom;
    // Large blocks only (they have the room): the number of the push that put the block on the large list.
    uint64_t push;
};

FreeBlock* asFree(char* block) { return reinterpret_cast<FreeBlock*>(block); }

char** newTable() {
    char** table = static_cast<char**>(mbaseMallocArray(BlockHeap::LIST_HEADS, sizeof(char*)));
    memset(table, 0, BlockHeap::LIST_HEADS * sizeof(char*));
    return table;
}

int highestBit(uint64_t v) { return 63 - __builtin_clzll(v); }

}  // namespace

BlockHeap::BlockHeap(intptr_t chunkSize) : chunkSize(roundUp(chunkSize)), sizeLists(newTable()) { clearLists(); }

BlockHeap::~BlockHeap() {
    releaseChunks();
    mbaseFree(sizeLists);
}

void BlockHeap::clearLists() {
    memset(held, 0, sizeof held);
    largePushes = 0;
}

int BlockHeap::largeBin(intptr_t size) {
    int doubling = highestBit(static_cast<uint64_t>(size));
    int part = static_cast<int>((static_cast<uint64_t>(size) >> (doubling - 3)) & (BINS_PER_DOUBLING - 1));
    return (doubling - 12) * BINS_PER_DOUBLING + part;
}

intptr_t BlockHeap::binFloor(int bin) {
    return static_cast<intptr_t>(BINS_PER_DOUBLING + bin % BINS_PER_DOUBLING) << (bin / BINS_PER_DOUBLING + 12 - 3);
}

char** BlockHeap::headFor(intptr_t size) {
    return size >= LARGE_BLOCK ? &sizeLists[SIZE_LISTS + largeBin(size)] : &sizeLists[size / 4];
}

int BlockHeap::nextHeld(int index, int end) const {
    if (index >= end) return end;
    int word = index >> 6;
    uint64_t bits = held[word] & (~uint64_t(0) << (index & 63));
    while (!bits) {
        if (++word >= MARK_WORDS || word * 64 >= end) return end;
        bits = held[word];
    }
    int at = word * 64 + __builtin_ctzll(bits);
    return at < end ? at : end;
}

void BlockHeap::pushFree(char* block, intptr_t size) {
    char** head = headFor(size);
    FreeBlock* f = asFree(block);
    f->negatedSize = -size;
    f->next = *head;
    f->pointedFrom = head;
    if (size >= LARGE_BLOCK) f->push = ++largePushes;
    if (*head) asFree(*head)->pointedFrom = &f->next;
    *head = block;
    int h = static_cast<int>(head - sizeLists);
    held[h >> 6] |= uint64_t(1) << (h & 63);
}

void BlockHeap::unlinkFree(char* block) {
    FreeBlock* f = asFree(block);
    *f->pointedFrom = f->next;
    if (f->next) {
        asFree(f->next)->pointedFrom = f->pointedFrom;
        return;
    }
    // The last block of a list: when it was the head too, the list is empty now.
    uintptr_t from = reinterpret_cast<uintptr_t>(f->pointedFrom), table = reinterpret_cast<uintptr_t>(sizeLists);
    if (from < table || from >= table + LIST_HEADS * sizeof(char*)) return;
    int h = static_cast<int>((from - table) / sizeof(char*));
    held[h >> 6] &= ~(uint64_t(1) << (h & 63));
}

char* BlockHeap::takeLarge(intptr_t size, intptr_t smallestRest, LargeFit fit) {
    auto fits = [&](intptr_t have) { return have == size || have >= size + smallestRest; };
    auto accepted = [&](intptr_t have) { return fit == LargeFit::FirstLargeEnough ? have >= size : fits(have); };
    char* first = nullptr;
    int from = SIZE_LISTS + (size < LARGE_BLOCK ? 0 : largeBin(size));
    for (int h = nextHeld(from, LIST_HEADS); h < LIST_HEADS; h = nextHeld(h + 1, LIST_HEADS)) {
        char* b = sizeLists[h];
        // Every block of a bin from size + smallestRest on is accepted; below that the bin's first accepted one
        // is looked for.
        if (binFloor(h - SIZE_LISTS) < size + smallestRest)
            while (b && !accepted(freeSize(b))) b = asFree(b)->next;
        if (b && (!first || asFree(b)->push > asFree(first)->push)) first = b;
    }
    // The first block of at least the size decides when it does not fit.
    if (first && !fits(freeSize(first))) return nullptr;
    return first;
}

char* BlockHeap::takeFree(intptr_t size, intptr_t smallestRest, LargeFit fit) {
    char* found = nullptr;
    if (size < LARGE_BLOCK) {
        found = sizeLists[size / 4];
        // Larger lists only from the size on that leaves a splittable rest.
        if (!found) {
            int h = nextHeld(static_cast<int>((size + smallestRest) / 4), SIZE_LISTS);
            if (h < SIZE_LISTS) found = sizeLists[h];
        }
    }
    if (!found) found = takeLarge(size, smallestRest, fit);
    if (found) unlinkFree(found);
    return found;
}

char* BlockHeap::obtainBlock(intptr_t size, intptr_t smallestRest, LargeFit fit, intptr_t newChunkSize,
                             intptr_t& have) {
    char* block = takeFree(size, smallestRest, fit);
    if (block) {
        have = freeSize(block);
        return block;
    }
    Chunk* chunk = static_cast<Chunk*>(mbaseMalloc((size_t)(CHUNK_HEADER + newChunkSize)));
    chunk->next = chunks;
    chunk->dataSize = newChunkSize;
    chunks = chunk;
    totalBytes += newChunkSize + CHUNK_HEADER;
    freeBytes += newChunkSize;
    have = newChunkSize;
    return blocksOf(chunk);
}

intptr_t BlockHeap::getSize(intptr_t* freeBytesOut) const {
    if (freeBytesOut) *freeBytesOut = freeBytes;
    return totalBytes;
}

void BlockHeap::releaseChunks() {
    while (chunks) {
        Chunk* next = chunks->next;
        mbaseFree(chunks);
        chunks = next;
    }
}

void BlockHeap::freeAll() {
    releaseChunks();
    mbaseFree(sizeLists);
    sizeLists = newTable();
    clearLists();
    totalBytes = 0;
    freeBytes = 0;
    blocks = 0;
}

void BlockHeap::swapLists(BlockHeap& other) {
    std::swap(totalBytes, other.totalBytes);
    std::swap(freeBytes, other.freeBytes);
    std::swap(chunkSize, other.chunkSize);
    std::swap(blocks, other.blocks);
    // The heads live in the tables, which move with their lists.
    std::swap(sizeLists, other.sizeLists);
    std::swap(held, other.held);
    std::swap(largePushes, other.largePushes);
    std::swap(chunks, other.chunks);
}
