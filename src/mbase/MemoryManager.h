// A heap of blocks for map data: size-indexed free lists and a compaction that moves blocks and rewrites pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mbase/BlockHeap.h"

static_assert(sizeof(void*) == 8, "pool headers are 8-byte words");

// Blocks and chunk links are laid out in 8-byte words. A used block starts with its size word: element count in
// the low 32 bits, element size above it, and the slot of its layout descriptor in the manager's descriptor table
// in the top bits (bit 63 stays clear, which tells a used block from a free one). The few descriptors a program
// uses are interned, so a block's header is one word; only when the table is full does a block keep its
// descriptor's address in a second word, marked by its top bit so that the word before any block's data tells
// which form the block has.
class MemoryManager : public BlockHeap {
public:
    // A record outside the manager that holds pointers into it.
    struct FixedEntry {
        FixedEntry* next;
        void* record;
        const int32_t* pointerOffsets;
    };

    // Header bytes of a block, and of one whose descriptor did not fit the table.
    static constexpr intptr_t HEADER = sizeof(intptr_t);
    static constexpr intptr_t LONG_HEADER = 2 * sizeof(intptr_t);
    // No block is smaller than a free block's three words.
    static constexpr intptr_t SMALLEST_BLOCK = 3 * sizeof(intptr_t);
    // Limits of one block: count (32 bits), element size (19) and descriptor slot (12) share the size word.
    static constexpr int SLOT_BITS = 12;
    static constexpr intptr_t MAX_COUNT = (intptr_t(1) << 32) - 1;
    static constexpr intptr_t MAX_ELEMENT_SIZE = (intptr_t(1) << (63 - SLOT_BITS - 32)) - 1;
    // Distinct descriptors that get a slot of the table; further ones make long headers.
    static constexpr int DESCRIPTOR_SLOTS = 1 << SLOT_BITS;
    static constexpr int MAX_INTERNED = 3 * DESCRIPTOR_SLOTS / 4;

    // The bytes a block of count elements of elementSize takes with a header of headerBytes.
    static intptr_t blockBytes(intptr_t elementSize, intptr_t count, intptr_t headerBytes = HEADER) {
        intptr_t size = roundUp(elementSize * count + headerBytes);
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
    static constexpr int ELEMENT_SHIFT = 32;
    // The slot takes the bits below bit 63, the element size those between it and the count.
    static constexpr int SLOT_SHIFT = 63 - SLOT_BITS;
    // Slots 0 (no descriptor) and 1 (descriptor in the second word) name no table entry.
    static constexpr uint64_t NO_DESCRIPTOR = 0;
    static constexpr uint64_t LONG_FORM = 1;

    static const uint64_t* sizeWordOf(const void* data) {
        const uint64_t* word = static_cast<const uint64_t*>(data) - 1;
        return *word & DESCRIPTOR_MARK ? word - 1 : word;
    }
    // The table slot of a descriptor, interning it; LONG_FORM when the table is full.
    uint64_t slotFor(const int32_t* pointerOffsets);
    // Of a used block, from its start: the bytes it occupies, its descriptor (or null) and its data.
    static intptr_t usedSize(char* block);
    const int32_t* descriptorOf(char* block) const;
    static char* dataOf(char* block);
    void rewritePointers(char* data, intptr_t elementSize, intptr_t count, const int32_t* offsets, char* oldFirst,
                         char* oldEnd);

    FixedEntry* fixed = nullptr;
    // The slot of a descriptor: its index entry found by open addressing on the address, interned on first use.
    uint64_t indexHash(const int32_t* pointerOffsets) const;
    void growIndex();
    // Interned descriptors by slot, slots given in turn from LONG_FORM + 1 and the table grown as they come, so a
    // pool whose blocks use a few descriptors keeps a small table. The index holds the slots by the descriptors'
    // addresses (0 empty), at most three quarters full.
    const int32_t** descriptors = nullptr;
    int descriptorCapacity = 0;
    uint16_t* index = nullptr;
    int indexSize = 0;
    int indexBits = 0;
    int interned = 0;
};
