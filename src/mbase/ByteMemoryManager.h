// A heap of byte blocks for the map store: size-indexed free lists, no pointer bookkeeping, no compaction.
#pragma once

#include <cstdint>

#include "mbase/BlockHeap.h"

// The header word is pointer-sized and a free block holds two links after it, so no block is below 24 bytes.
class ByteMemoryManager : public BlockHeap {
public:
    static constexpr intptr_t HEADER = sizeof(intptr_t);
    // next block and address of the pointing word, kept in a free block after its header.
    static constexpr intptr_t FREE_PART = 2 * sizeof(intptr_t);

    explicit ByteMemoryManager(intptr_t chunkSize);

    void* alloc(intptr_t size);
    void free(void* data);
    // Exchanges the complete state of the two heaps.
    void swap(ByteMemoryManager& other);
    // Walks every chunk block by block; the blocks must add up to each chunk's data size.
    void check() const;
    // Bytes a request of size occupies.
    static intptr_t blockSizeFor(intptr_t size) { return roundUp((size > FREE_PART ? size : FREE_PART) + HEADER); }
};
