// A heap of blocks for map data: size-indexed free lists and a compaction that moves blocks and rewrites pointers.
#include "mbase/MemoryManager.h"

#include <cstring>

#include "mbase/Assert.h"
#include "mbase/Memory.h"
#include "mbase/String.h"

namespace {

uint64_t& sizeWordAt(char* block) { return *reinterpret_cast<uint64_t*>(block); }

// The room every block keeps so that it can become a free block (size, next, pointing word).
struct HMBlock {
    intptr_t words[3];
};
static_assert(sizeof(HMBlock) == MemoryManager::SMALLEST_BLOCK, "smallest block");

}  // namespace

// The size is not stored but recomputed exactly as alloc computed it, so both must keep using
// blockBytes. One 4-byte element with a one-word header needs 12 bytes, yet takes the smallest
// block, 24.
intptr_t MemoryManager::usedSize(char* block) {
    uint64_t word = sizeWordAt(block);
    intptr_t elementSize = static_cast<intptr_t>((word >> ELEMENT_SHIFT) & MAX_ELEMENT_SIZE);
    uint64_t slot = word >> SLOT_SHIFT;
    return blockBytes(elementSize, static_cast<intptr_t>(word & MAX_COUNT), slot == LONG_FORM ? LONG_HEADER : HEADER);
}

// Slots 0 and 1 must be tested before the table is read, because they name no entry of it.
const int32_t* MemoryManager::descriptorOf(char* block) const {
    uint64_t slot = sizeWordAt(block) >> SLOT_SHIFT;
    if (slot == NO_DESCRIPTOR) return nullptr;
    if (slot == LONG_FORM) return reinterpret_cast<const int32_t*>(sizeWordAt(block + HEADER) & ~DESCRIPTOR_MARK);
    return descriptors[slot];
}

char* MemoryManager::dataOf(char* block) {
    return block + ((sizeWordAt(block) >> SLOT_SHIFT) == LONG_FORM ? LONG_HEADER : HEADER);
}

uint64_t MemoryManager::slotFor(const int32_t* pointerOffsets) {
    // Growing before the search keeps an empty cell in the index, which ends the probe below. The
    // first call makes 32 cells; with 24 descriptors interned, 4 * 25 > 3 * 32 doubles them to 64.
    if (4 * (interned + 1) > 3 * indexSize)
        growIndex();
    uint64_t at = indexHash(pointerOffsets);
    for (; index[at]; at = (at + 1) & static_cast<uint64_t>(indexSize - 1))
        if (descriptors[index[at]] == pointerOffsets)
            return index[at];
    // Tested only after the search, so descriptors interned earlier keep their slots when the
    // table is full.
    if (interned == MAX_INTERNED)
        return LONG_FORM;
    // Slots are given in turn, so the table by slot holds no more than the descriptors met.
    uint64_t slot = LONG_FORM + 1 + static_cast<uint64_t>(interned);
    if (slot >= static_cast<uint64_t>(descriptorCapacity)) {
        int grown = descriptorCapacity ? 2 * descriptorCapacity : 16;
        const int32_t** bigger =
            static_cast<const int32_t**>(mbaseMallocArray(static_cast<size_t>(grown), sizeof(int32_t*)));
        if (descriptorCapacity)
            memcpy(bigger, descriptors, static_cast<size_t>(descriptorCapacity) * sizeof(int32_t*));
        mbaseFree(descriptors);
        descriptors = bigger;
        descriptorCapacity = grown;
    }
    ++interned;
    descriptors[slot] = pointerOffsets;
    // The probe stopped at this empty cell, and the index has not changed since. The highest slot,
    // 3073, fits both the 16-bit cell and the 12-bit field.
    index[at] = static_cast<uint16_t>(slot);
    return slot;
}

uint64_t MemoryManager::indexHash(const int32_t* pointerOffsets) const {
    // Fibonacci hashing: the top bits of the address times 2^64 / phi.
    return (reinterpret_cast<uintptr_t>(pointerOffsets) * 0x9E3779B97F4A7C15ull) >> (64 - indexBits);
}

void MemoryManager::growIndex() {
    uint16_t* old = index;
    int oldSize = indexSize;
    indexBits = indexSize ? indexBits + 1 : 5;
    indexSize = 1 << indexBits;
    index = static_cast<uint16_t*>(mbaseMallocArray(static_cast<size_t>(indexSize), sizeof(uint16_t)));
    memset(index, 0, static_cast<size_t>(indexSize) * sizeof(uint16_t));
    for (int i = 0; i < oldSize; ++i) {
        if (!old[i])
            continue;
        // Cells are placed anew because the hash now keeps one more top bit. Every slot occurs
        // once, so the probe only looks for an empty cell.
        uint64_t at = indexHash(descriptors[old[i]]);
        while (index[at])
            at = (at + 1) & static_cast<uint64_t>(indexSize - 1);
        index[at] = old[i];
    }
    mbaseFree(old);
}

MemoryManager::MemoryManager(intptr_t chunkSize) : BlockHeap(chunkSize) {}

MemoryManager::~MemoryManager() {
    MASSERT_MSG(blocks == 0, String("MemoryManager::~MemoryManager(): leaking ").append(blocks).append(" blocks"));
    mbaseFree(descriptors);
    mbaseFree(index);
}

void* MemoryManager::alloc(intptr_t elementSize, intptr_t count, const int32_t* pointerOffsets) {
    MASSERT(elementSize >= 0 && elementSize <= MAX_ELEMENT_SIZE && count >= 0 && count <= MAX_COUNT);
    uint64_t slot = pointerOffsets ? slotFor(pointerOffsets) : NO_DESCRIPTOR;
    intptr_t headerBytes = slot == LONG_FORM ? LONG_HEADER : HEADER;
    intptr_t size = blockBytes(elementSize, count, headerBytes);
    ++blocks;
    // A block that does not fill its chunk leaves a rest that can hold a free block.
    intptr_t newChunkSize = size + SMALLEST_BLOCK > chunkSize ? size + SMALLEST_BLOCK : chunkSize;
    intptr_t have;
    char* block = obtainBlock(size, SMALLEST_BLOCK, LargeFit::FirstLargeEnough, newChunkSize, have);
    if (have != size) {
        size_t blkSize = (size_t)have;
        MASSERT(blkSize >= size + sizeof( HMBlock ));
        pushFree(block + size, have - size);
    }
    // Only the part handed out leaves the free total; a rest pushed back above still counts as
    // free.
    freeBytes -= size;
    // Three elements of 16 bytes with slot 2 give 3 | 16 << 32 | 2 << 51. The limits asserted
    // above keep the fields from running into each other and bit 63 clear.
    sizeWordAt(block) = static_cast<uint64_t>(count) | (static_cast<uint64_t>(elementSize) << ELEMENT_SHIFT) |
                        (slot << SLOT_SHIFT);
    if (slot == LONG_FORM) sizeWordAt(block + HEADER) = reinterpret_cast<uintptr_t>(pointerOffsets) | DESCRIPTOR_MARK;
    return block + headerBytes;
}

void MemoryManager::free(void* data) {
    if (!data) return;
    --blocks;
    char* block = reinterpret_cast<char*>(const_cast<uint64_t*>(sizeWordOf(data)));
    // Read the size before pushFree, since a free block reuses these words for its own header.
    intptr_t size = usedSize(block);
    pushFree(block, size);
    freeBytes += size;
}

// A null pointerOffsets is allowed; compact then skips the record. The record must stay valid
// until removeFixed, as compact writes into it.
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

// The offsets end with a negative value: {0, 8, -1} with 24-byte elements visits bytes 0, 8, 24
// and 32 of two elements. A stored pointer into the moved chunk must be a block's exact data
// address, because the word before it is taken as the forwarding address.
void MemoryManager::rewritePointers(char* data, intptr_t elementSize, intptr_t count, const int32_t* offsets,
                                    char* oldFirst, char* oldEnd) {
    for (intptr_t i = 0; i < count; ++i) {
        char* element = data + i * elementSize;
        for (const int32_t* off = offsets; *off >= 0; ++off) {
            char* target;
            memcpy(&target, element + *off, sizeof target);
            if (target < oldFirst || target >= oldEnd) continue;
            // The word before a moved block's data now holds its new data address.
            char* moved;
            memcpy(&moved, target - HEADER, sizeof moved);
            memcpy(element + *off, &moved, sizeof moved);
        }
    }
}

// Works in passes: take the oldest chunk's free blocks off the lists, copy its live blocks to a
// chunk of exact size, leave forwarding addresses behind, then rewrite the pointers found through
// descriptors and fixed entries. A data address kept anywhere else is stale afterwards if its
// block moved.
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
            // This chunk's memory is about to be released, so none of its free blocks may stay on
            // a list where alloc could find it.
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
    // Without a free block there is nothing to pack. Moving the chunk to the head lets the next
    // call take a different one when there are several.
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
        // The size must be taken before the block is forwarded: with a one-word header the
        // forwarding address overwrites the size word itself.
        intptr_t size = blockSize(b);
        if (!isFree(b)) {
            char* data = dataOf(b);
            uint64_t word = sizeWordAt(b);
            // Only the header and the elements are copied; padding up to the block size stays
            // behind.
            uint64_t dataBytes = ((word >> ELEMENT_SHIFT) & MAX_ELEMENT_SIZE) * (word & MAX_COUNT);
            memcpy(to, b, (size_t)(data - b) + (size_t)dataBytes);
            char* moved = to + (data - b);
            memcpy(data - HEADER, &moved, sizeof moved);  // forwards from now on
            to += size;
        }
        b += size;
    }

    // The new chunk is already in this list, so pointers between moved blocks are corrected in
    // their copies too. The old chunk is not, and its overwritten headers could no longer be
    // walked.
    for (Chunk* c = chunks; c; c = c->next) {
        char* cFirst = blocksOf(c);
        char* cEnd = cFirst + c->dataSize;
        for (char* b = cFirst; b < cEnd;) {
            intptr_t size = blockSize(b);
            if (!isFree(b)) {
                if (const int32_t* offsets = descriptorOf(b)) {
                    uint64_t word = sizeWordAt(b);
                    rewritePointers(dataOf(b), static_cast<intptr_t>((word >> ELEMENT_SHIFT) & MAX_ELEMENT_SIZE),
                                    static_cast<intptr_t>(word & MAX_COUNT), offsets, first, end);
                }
            }
            b += size;
        }
    }
    for (FixedEntry* e = fixed; e; e = e->next)
        if (e->pointerOffsets) rewritePointers(static_cast<char*>(e->record), 0, 1, e->pointerOffsets, first, end);
    // Released last, because rewritePointers reads the forwarding addresses from it.
    mbaseFree(old);
}
