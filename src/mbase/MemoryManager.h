// A heap of blocks for map data: size-indexed free lists and a compaction that moves blocks and rewrites pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mbase/BlockHeap.h"

static_assert(sizeof(void*) == 8, "pool headers are 8-byte words");

// Blocks and chunk links are laid out in 8-byte words. A used block starts with its size word (element count in
// the low 32 bits, element size above it, and a flag for a layout descriptor; never negative, which tells it from a
// free block). Only blocks that hold pool pointers keep their descriptor's address in a second word, marked by
// its top bit, so that the word before any block's data tells which of the two it is: plain data pays one word
// of header, pointer records two.
class MemoryManager : public BlockHeap {
public:
    // A record outside the manager that holds pointers into it.
    struct FixedEntry {
        FixedEntry* next;
        void* record;
        const int32_t* pointerOffsets;
    };

    // Header bytes of a block without and with a layout descriptor.
    static constexpr intptr_t HEADER = sizeof(intptr_t);
    static constexpr intptr_t POINTER_HEADER = 2 * sizeof(intptr_t);
    // No block is smaller than a free block's three words.
    static constexpr intptr_t SMALLEST_BLOCK = 3 * sizeof(intptr_t);
    // Limits of one block: the count and the element size share the size word.
    static constexpr intptr_t MAX_COUNT = (intptr_t(1) << 32) - 1;
    static constexpr intptr_t MAX_ELEMENT_SIZE = (intptr_t(1) << 30) - 1;

    // The bytes a block of count elements of elementSize takes, with or without a layout descriptor.
    static intptr_t blockBytes(intptr_t elementSize, intptr_t count, bool withPointers) {
        intptr_t size = roundUp(elementSize * count + (withPointers ? POINTER_HEADER : HEADER));
        return size < SMALLEST_BLOCK ? SMALLEST_BLOCK : size;
    }
    // The element count of a used block, from its data address.
    static intptr_t countOf(const void* data) { return static_cast<intptr_t>(*sizeWordOf(data) & MAX_COUNT); }

    explicit MemoryManager(intptr_t chunkSize);
    // Every block must have been freed; fixed entries are not released.
    ~MemoryManager();

    // Data address of a new block of count elements of elementSize bytes.
    void* alloc(intptr_t elementSize, intptr_t count, const int32_t* pointerOffsets);
    void free(void* data);
    FixedEntry* addFixed(void* record, const int32_t* pointerOffsets);
    void removeFixed(void* record);
    // Packs the oldest chunk, moving its live blocks and rewriting the pointers to them.
    void compact();
    // freeAll (inherited) drops every block and chunk; the fixed entries stay.

private:
    static constexpr uint64_t DESCRIPTOR_MARK = uint64_t(1) << 63;
    static constexpr uint64_t HAS_DESCRIPTOR = uint64_t(1) << 62;

    static const uint64_t* sizeWordOf(const void* data) {
        const uint64_t* word = static_cast<const uint64_t*>(data) - 1;
        return *word & DESCRIPTOR_MARK ? word - 1 : word;
    }
    // Of a used block, from its start: the bytes it occupies, its descriptor (or null) and its data.
    static intptr_t usedSize(char* block);
    static const int32_t* descriptorOf(char* block);
    static char* dataOf(char* block);
    void rewritePointers(char* data, intptr_t elementSize, intptr_t count, const int32_t* offsets, char* oldFirst,
                         char* oldEnd);

    FixedEntry* fixed = nullptr;
};
