// A heap of byte blocks for the map store: size-indexed free lists, no pointer bookkeeping, no compaction.
#include "mbase/ByteMemoryManager.h"

#include <cstring>
#include <utility>

#include "mbase/Assert.h"
#include "mbase/Memory.h"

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

struct FreeBlock {
    intptr_t negatedSize;
    char* next;
    char** pointedFrom;
};

FreeBlock* asFree(char* block) { return reinterpret_cast<FreeBlock*>(block); }
intptr_t headerWord(const char* block) { return *reinterpret_cast<const intptr_t*>(block); }

intptr_t blockSize(const char* block) {
    intptr_t word = headerWord(block);
    return word < 0 ? -word : ByteMemoryManager::blockSizeFor(word);
}

char** newTable() {
    char** table = static_cast<char**>(mbaseMallocArray(ByteMemoryManager::SIZE_LISTS, sizeof(char*)));
    memset(table, 0, ByteMemoryManager::SIZE_LISTS * sizeof(char*));
    return table;
}

}  // namespace

ByteMemoryManager::ByteMemoryManager(intptr_t chunkSize) : chunkSize(roundUp(chunkSize)), sizeLists(newTable()) {}

ByteMemoryManager::~ByteMemoryManager() {
    releaseChunks();
    mbaseFree(sizeLists);
}

void ByteMemoryManager::setChunkSize(intptr_t size) { chunkSize = roundUp(size); }

char** ByteMemoryManager::headFor(intptr_t size) { return size >= LARGE_BLOCK ? &largeFree : &sizeLists[size / 4]; }

void ByteMemoryManager::pushFree(char* block, intptr_t size) {
    char** head = headFor(size);
    FreeBlock* f = asFree(block);
    f->negatedSize = -size;
    f->next = *head;
    f->pointedFrom = head;
    if (*head) asFree(*head)->pointedFrom = &f->next;
    *head = block;
}

void ByteMemoryManager::unlinkFree(char* block) {
    FreeBlock* f = asFree(block);
    *f->pointedFrom = f->next;
    if (f->next) asFree(f->next)->pointedFrom = f->pointedFrom;
}

char* ByteMemoryManager::takeFree(intptr_t size) {
    const intptr_t smallest = HEADER + FREE_PART;
    char* found = nullptr;
    if (size < LARGE_BLOCK) {
        found = sizeLists[size / 4];
        for (intptr_t s = size + smallest; !found && s < LARGE_BLOCK; s += GRANULE) found = sizeLists[s / 4];
    }
    for (char* b = largeFree; !found && b; b = asFree(b)->next) {
        intptr_t have = -asFree(b)->negatedSize;
        if (have == size || have >= size + smallest) found = b;
    }
    if (found) unlinkFree(found);
    return found;
}

void* ByteMemoryManager::alloc(intptr_t requested) {
    intptr_t size = blockSizeFor(requested);
    ++blocks;
    char* block = takeFree(size);
    intptr_t have;
    if (block) {
        have = -asFree(block)->negatedSize;
    } else {
        have = size + HEADER + FREE_PART > chunkSize ? size : chunkSize;
        Chunk* chunk = static_cast<Chunk*>(mbaseMalloc((size_t)(CHUNK_HEADER + have)));
        chunk->next = chunks;
        chunk->dataSize = have;
        chunks = chunk;
        totalBytes += have + CHUNK_HEADER;
        freeBytes += have;
        block = reinterpret_cast<char*>(chunk) + CHUNK_HEADER;
    }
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

intptr_t ByteMemoryManager::getSize(intptr_t* freeBytesOut) const {
    if (freeBytesOut) *freeBytesOut = freeBytes;
    return totalBytes;
}

void ByteMemoryManager::releaseChunks() {
    while (chunks) {
        Chunk* next = chunks->next;
        mbaseFree(chunks);
        chunks = next;
    }
}

void ByteMemoryManager::freeAll() {
    releaseChunks();
    mbaseFree(sizeLists);
    sizeLists = newTable();
    largeFree = nullptr;
    totalBytes = 0;
    freeBytes = 0;
    blocks = 0;
}

void ByteMemoryManager::swap(ByteMemoryManager& other) {
    std::swap(totalBytes, other.totalBytes);
    std::swap(freeBytes, other.freeBytes);
    std::swap(chunkSize, other.chunkSize);
    std::swap(blocks, other.blocks);
    std::swap(sizeLists, other.sizeLists);
    std::swap(largeFree, other.largeFree);
    std::swap(chunks, other.chunks);
    // The first large block points back at the head field, which stays with its manager.
    if (largeFree) asFree(largeFree)->pointedFrom = &largeFree;
    if (other.largeFree) asFree(other.largeFree)->pointedFrom = &other.largeFree;
}

void ByteMemoryManager::check() const {
    for (Chunk* c = chunks; c; c = c->next) {
        const char* b = reinterpret_cast<const char*>(c) + CHUNK_HEADER;
        intptr_t sizeleft = c->dataSize;
        while (sizeleft > 0) {
            intptr_t size = blockSize(b);
            sizeleft -= size;
            b += size;
        }
        MASSERT(sizeleft == 0);
    }
}
