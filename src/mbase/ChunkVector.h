// ChunkVector: a Vector whose slot arrays come from an arena and die with it.
#pragma once

#include "mbase/Vector.h"

class ChunkAllocator;

class ChunkVector : public Vector {
public:
    ChunkVector(ChunkAllocator* pool, int initialCapacity);
    // Releases nothing: the slot arrays belong to the pool.
    ~ChunkVector() override;

    void ensureCapacity(int n) override;
    void removeRange(int from, int to, bool deleteThem) override;

    // When set, removals told to delete destroy the elements in place (their memory is the pool's).
    void setElementsInPool(bool inPool) { elementsInPool = inPool; }

protected:
    ChunkAllocator* pool;
    bool elementsInPool;
};
