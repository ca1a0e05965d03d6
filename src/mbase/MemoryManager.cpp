// A heap of blocks for map data: size-indexed free lists and a compaction that moves blocks and rewrites pointers.
#include "mbase/MemoryManager.h"

#include <cstring>

#include "mbase/Assert.h"
#include "mbase/Memory.h"
#include "mbase/String.h"

// A free block reuses the three header words: the negated block size, the next free block of its list and
// the address of the word that points at it (a list head or the previous block's link word).
namespace {

struct FreeBlock {
    intptr_t negatedSize;
    char* next;
    char** pointedFrom;
};

FreeBlock* asFree(char* block) { return reinterpret_cast<FreeBlock*>(block); }
MemoryManager::HMBlock* asUsed(char* block) { return reinterpret_cast<MemoryManager::HMBlock*>(block); }

bool isFree(char* block) { return asFree(block)->negatedSize < 0; }

intptr_t usedSize(char* block) {
    MemoryManager::HMBlock* h = asUsed(block);
    return MemoryManager::roundUp(h->elementSize * h->count + MemoryManager::HEADER);
}

intptr_t blockSize(char* block) { return isFree(block) ? -asFree(block)->negatedSize : usedSize(block); }

char** newTable() {
    char** table = static_cast<char**>(mbaseMallocArray(MemoryManager::SIZE_LISTS, sizeof(char*)));
    memset(table, 0, MemoryManager::SIZE_LISTS * sizeof(char*));
    return table;
}

}  // namespace

MemoryManager::MemoryManager(intptr_t chunkSize) : chunkSize(roundUp(chunkSize)), sizeLists(newTable()) {}

MemoryManager::~MemoryManager() {
    MASSERT_MSG(blocks == 0, String("MemoryManager::~MemoryManager(): leaking ").append(blocks).append(" blocks"));
    releaseChunks();
    mbaseFree(sizeLists);
}

void MemoryManager::setChunkSize(intptr_t size) { chunkSize = roundUp(size); }

char** MemoryManager::headFor(intptr_t size) { return size >= LARGE_BLOCK ? &largeFree : &sizeLists[size / 4]; }

void MemoryManager::pushFree(char* block, intptr_t size) {
    char** head = headFor(size);
    FreeBlock* f = asFree(block);
    f->negatedSize = -size;
    f->next = *head;
    f->pointedFrom = head;
    if (*head) asFree(*head)->pointedFrom = &f->next;
    *head = block;
}

void MemoryManager::unlinkFree(char* block) {
    FreeBlock* f = asFree(block);
    *f->pointedFrom = f->next;
    if (f->next) asFree(f->next)->pointedFrom = f->pointedFrom;
}

char* MemoryManager::takeFree(intptr_t size) {
    char* found = nullptr;
    if (size < LARGE_BLOCK) {
        found = sizeLists[size / 4];
        // Larger lists only from the size on that leaves a splittable rest.
        for (intptr_t s = size + HEADER; !found && s < LARGE_BLOCK; s += GRANULE) found = sizeLists[s / 4];
    }
    if (!found) {
        for (char* b = largeFree; b; b = asFree(b)->next) {
            intptr_t have = -asFree(b)->negatedSize;
            if (have < size) continue;
            if (have == size || have >= size + HEADER) found = b;
            break;  // the first block that is large enough decides
        }
    }
    if (found) unlinkFree(found);
    return found;
}

void* MemoryManager::alloc(intptr_t elementSize, intptr_t count, const int32_t* pointerOffsets) {
    intptr_t size = roundUp(elementSize * count + HEADER);
    ++blocks;
    char* block = takeFree(size);
    intptr_t have;
    if (block) {
        have = -asFree(block)->negatedSize;
    } else {
        have = size + HEADER > chunkSize ? size + HEADER : chunkSize;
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
        MASSERT(blkSize >= size + sizeof( HMBlock ));
        pushFree(block + size, have - size);
    }
    freeBytes -= size;
    HMBlock* h = asUsed(block);
    h->elementSize = elementSize;
    h->pointerOffsets = pointerOffsets;
    h->count = count;
    return block + HEADER;
}

void MemoryManager::free(void* data) {
    if (!data) return;
    --blocks;
    char* block = static_cast<char*>(data) - HEADER;
    intptr_t size = usedSize(block);
    pushFree(block, size);
    freeBytes += size;
}

MemoryManager::FixedEntry* MemoryManager::addFixed(void* record, const int32_t* pointerOffsets) {
    FixedEntry* entry = static_cast<FixedEntry*>(mbaseMalloc(sizeof(FixedEntry)));
    entry->next = fixed;
    entry->record = record;
    entry->pointerOffsets = pointerOffsets;
    fixed = entry;
    return entry;
}

void MemoryManager::removeFixed(void* record) {
    for (FixedEntry** link = &fixed; *link; link = &(*link)->next) {
        if ((*link)->record != record) continue;
        FixedEntry* entry = *link;
        *link = entry->next;
        mbaseFree(entry);
        return;
    }
    MASSERT_MSG(0, "MemoryManager::removeFixed: pointer not found");
}

void MemoryManager::rewritePointers(char* data, intptr_t elementSize, intptr_t count, const int32_t* offsets,
                                    char* oldFirst, char* oldEnd) {
    for (intptr_t i = 0; i < count; ++i) {
        char* element = data + i * elementSize;
        for (const int32_t* off = offsets; *off >= 0; ++off) {
            char* target;
            memcpy(&target, element + *off, sizeof target);
            if (target < oldFirst || target >= oldEnd) continue;
            // The moved block's pointerOffsets word now holds its new data address.
            char* moved = reinterpret_cast<char*>(const_cast<int32_t*>(asUsed(target - HEADER)->pointerOffsets));
            memcpy(element + *off, &moved, sizeof moved);
        }
    }
}

void MemoryManager::compact() {
    if (!chunks) return;
    Chunk** link = &chunks;
    while ((*link)->next) link = &(*link)->next;
    Chunk* old = *link;
    *link = nullptr;
    totalBytes -= old->dataSize + CHUNK_HEADER;

    char* first = reinterpret_cast<char*>(old) + CHUNK_HEADER;
    char* end = first + old->dataSize;
    intptr_t live = 0;
    for (char* b = first; b < end;) {
        intptr_t size = blockSize(b);
        if (isFree(b)) {
            unlinkFree(b);
            freeBytes -= size;
        } else {
            live += size;
        }
        b += size;
    }
    if (live == 0) {
        mbaseFree(old);
        return;
    }
    totalBytes += live + CHUNK_HEADER;
    if (live == old->dataSize) {
        old->next = chunks;
        chunks = old;
        return;
    }

    Chunk* fresh = static_cast<Chunk*>(mbaseMalloc((size_t)(CHUNK_HEADER + live)));
    fresh->next = chunks;
    fresh->dataSize = live;
    chunks = fresh;
    char* to = reinterpret_cast<char*>(fresh) + CHUNK_HEADER;
    for (char* b = first; b < end;) {
        intptr_t size = blockSize(b);
        if (!isFree(b)) {
            HMBlock* h = asUsed(b);
            memcpy(to, b, (size_t)(HEADER + h->elementSize * h->count));
            h->pointerOffsets = reinterpret_cast<const int32_t*>(to + HEADER);  // forwards from now on
            to += size;
        }
        b += size;
    }

    for (Chunk* c = chunks; c; c = c->next) {
        char* cFirst = reinterpret_cast<char*>(c) + CHUNK_HEADER;
        char* cEnd = cFirst + c->dataSize;
        for (char* b = cFirst; b < cEnd;) {
            intptr_t size = blockSize(b);
            if (!isFree(b) && asUsed(b)->pointerOffsets) {
                HMBlock* h = asUsed(b);
                rewritePointers(b + HEADER, h->elementSize, h->count, h->pointerOffsets, first, end);
            }
            b += size;
        }
    }
    for (FixedEntry* e = fixed; e; e = e->next)
        if (e->pointerOffsets) rewritePointers(static_cast<char*>(e->record), 0, 1, e->pointerOffsets, first, end);
    mbaseFree(old);
}

intptr_t MemoryManager::getSize(intptr_t* freeBytesOut) const {
    if (freeBytesOut) *freeBytesOut = freeBytes;
    return totalBytes;
}

void MemoryManager::releaseChunks() {
    while (chunks) {
        Chunk* next = chunks->next;
        mbaseFree(chunks);
        chunks = next;
    }
}

void MemoryManager::freeAll() {
    releaseChunks();
    mbaseFree(sizeLists);
    sizeLists = newTable();
    largeFree = nullptr;
    totalBytes = 0;
    freeBytes = 0;
    blocks = 0;
}
