// A heap of byte blocks for the map store: size-indexed free lists, no pointer bookkeeping, no compaction.
#include "mbase/ByteMemoryManager.h"

#include <cstddef>

#include "mbase/Assert.h"

// A used block is its header word (the requested size) and the data; a free block holds its negated size,
// then the next free block of its list and the address of the word that points at it.
namespace {

struct HMBlock {
    intptr_t size;
};
struct HMFree {
    char* next;
    char** pointedFrom;
};
static_assert(sizeof(HMBlock) == ByteMemoryManager::HEADER && sizeof(HMFree) == ByteMemoryManager::FREE_PART,
              "block layout");

intptr_t headerWord(const char* block) { return *reinterpret_cast<const intptr_t*>(block); }

intptr_t blockSize(const char* block) {
    intptr_t word = headerWord(block);
    return word < 0 ? -word : ByteMemoryManager::blockSizeFor(word);
}

}  // namespace

ByteMemoryManager::ByteMemoryManager(intptr_t chunkSize) : BlockHeap(chunkSize) {}

void* ByteMemoryManager::alloc(intptr_t requested) {
    intptr_t size = blockSizeFor(requested);
    ++blocks;
    intptr_t newChunkSize = size + HEADER + FREE_PART > chunkSize ? size : chunkSize;
    intptr_t have;
    char* block = obtainBlock(size, HEADER + FREE_PART, LargeFit::FirstThatFits, newChunkSize, have);
    if (have != size) {
        size_t blkSize = (size_t)have;
        MASSERT(blkSize >= size + sizeof( HMBlock ) + sizeof( HMFree ));
        pushFree(block + size, have - size);
    }
    freeBytes -= size;
    *reinterpret_cast<intptr_t*>(block) = requested;
    return block + HEADER;
}

void ByteMemoryManager::free(void* data) {
    if (!data) return;
    --blocks;
    char* block = static_cast<char*>(data) - HEADER;
    intptr_t size = blockSizeFor(headerWord(block));
    pushFree(block, size);
    freeBytes += size;
}

void ByteMemoryManager::swap(ByteMemoryManager& other) { swapLists(other); }

void ByteMemoryManager::check() const {
    for (Chunk* c = chunks; c; c = c->next) {
        const char* b = blocksOf(c);
        intptr_t sizeleft = c->dataSize;
        while (sizeleft > 0) {
            intptr_t size = blockSize(b);
            sizeleft -= size;
            b += size;
        }
        MASSERT(sizeleft == 0);
    }
}
