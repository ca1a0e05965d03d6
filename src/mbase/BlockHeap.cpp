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
};

FreeBlock* asFree(char* block) { return reinterpret_cast<FreeBlock*>(block); }

char** newTable() {
    char** table = static_cast<char**>(mbaseMallocArray(BlockHeap::SIZE_LISTS, sizeof(char*)));
    memset(table, 0, BlockHeap::SIZE_LISTS * sizeof(char*));
    return table;
}

}  // namespace

BlockHeap::BlockHeap(intptr_t chunkSize) : chunkSize(roundUp(chunkSize)), sizeLists(newTable()) {}

BlockHeap::~BlockHeap() {
    releaseChunks();
    mbaseFree(sizeLists);
}

char** BlockHeap::headFor(intptr_t size) { return size >= LARGE_BLOCK ? &largeFree : &sizeLists[size / 4]; }

void BlockHeap::pushFree(char* block, intptr_t size) {
    char** head = headFor(size);
    FreeBlock* f = asFree(block);
    f->negatedSize = -size;
    f->next = *head;
    f->pointedFrom = head;
    if (*head) asFree(*head)->pointedFrom = &f->next;
    *head = block;
}

void BlockHeap::unlinkFree(char* block) {
    FreeBlock* f = asFree(block);
    *f->pointedFrom = f->next;
    if (f->next) asFree(f->next)->pointedFrom = f->pointedFrom;
}

char* BlockHeap::takeFree(intptr_t size, intptr_t smallestRest, LargeFit fit) {
    char* found = nullptr;
    if (size < LARGE_BLOCK) {
        found = sizeLists[size / 4];
        // Larger lists only from the size on that leaves a splittable rest.
        for (intptr_t s = size + smallestRest; !found && s < LARGE_BLOCK; s += GRANULE) found = sizeLists[s / 4];
    }
    for (char* b = largeFree; !found && b; b = asFree(b)->next) {
        intptr_t have = freeSize(b);
        if (have == size || have >= size + smallestRest) {
            found = b;
        } else if (fit == LargeFit::FirstLargeEnough && have > size) {
            break;
        }
    }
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
    largeFree = nullptr;
    totalBytes = 0;
    freeBytes = 0;
    blocks = 0;
}

void BlockHeap::swapLists(BlockHeap& other) {
    std::swap(totalBytes, other.totalBytes);
    std::swap(freeBytes, other.freeBytes);
    std::swap(chunkSize, other.chunkSize);
    std::swap(blocks, other.blocks);
    std::swap(sizeLists, other.sizeLists);
    std::swap(largeFree, other.largeFree);
    std::swap(chunks, other.chunks);
    // The first large block points back at the head field, which stays with its heap.
    if (largeFree) asFree(largeFree)->pointedFrom = &largeFree;
    if (other.largeFree) asFree(other.largeFree)->pointedFrom = &other.largeFree;
}
