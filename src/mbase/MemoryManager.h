// A heap of blocks for map data: size-indexed free lists and a compaction that moves blocks and rewrites pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mbase/BlockHeap.h"

// Blocks, headers and chunk links are laid out in pointer-sized words (8 bytes on 64-bit hosts).
class MemoryManager : public BlockHeap {
public:
    // Header of a used block; the data follows it. A free block reuses the words (see BlockHeap).
    struct HMBlock {
        intptr_t elementSize;
        // Offsets (ended by a negative value) of the pointers each element holds into this manager.
        // During compaction the word forwards to the block's new data address.
        const int32_t* pointerOffsets;
        intptr_t count;
    };
    // A record outside the manager that holds pointers into it.
    struct FixedEntry {
        FixedEntry* next;
        void* record;
        const int32_t* pointerOffsets;
    };

    static constexpr intptr_t HEADER = sizeof(HMBlock);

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
    void rewritePointers(char* data, intptr_t elementSize, intptr_t count, const int32_t* offsets, char* oldFirst,
                         char* oldEnd);

    FixedEntry* fixed = nullptr;
};
