// A heap of blocks for map data: size-indexed free lists and a compaction that moves blocks and rewrites pointers.
#include "mbase/MemoryManager.h"

#include <cstring>

#include "mbase/Assert.h"
#include "mbase/Memory.h"
#include "mbase/String.h"

namespace {

MemoryManager::HMBlock* asUsed(char* block) { return reinterpret_cast<MemoryManager::HMBlock*>(block); }

intptr_t usedSize(char* block) {
    MemoryManager::HMBlock* h = asUsed(block);
    return MemoryManager::roundUp(h->elementSize * h->count + MemoryManager::HEADER);
}

}  // namespace

MemoryManager::MemoryManager(intptr_t chunkSize) : BlockHeap(chunkSize) {}

MemoryManager::~MemoryManager() {
    MASSERT_MSG(blocks == 0, String("MemoryManager::~MemoryManager(): leaking ").append(blocks).append(" blocks"));
}

void* MemoryManager::alloc(intptr_t elementSize, intptr_t count, const int32_t* pointerOffsets) {
    intptr_t size = roundUp(elementSize * count + HEADER);
    ++blocks;
    intptr_t newChunkSize = size + HEADER > chunkSize ? size + HEADER : chunkSize;
    intptr_t have;
    char* block = obtainBlock(size, HEADER, LargeFit::FirstLargeEnough, newChunkSize, have);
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
    auto blockSize = [](char* b) { return isFree(b) ? freeSize(b) : usedSize(b); };
    Chunk** link = &chunks;
    while ((*link)->next) link = &(*link)->next;
    Chunk* old = *link;
    *link = nullptr;
    totalBytes -= old->dataSize + CHUNK_HEADER;

    char* first = blocksOf(old);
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
    char* to = blocksOf(fresh);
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
        char* cFirst = blocksOf(c);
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
