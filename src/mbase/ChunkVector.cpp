// ChunkVector: a Vector whose slot arrays come from an arena and die with it.
#include "mbase/ChunkVector.h"

#include "mbase/Assert.h"
#include "mbase/ChunkAllocator.h"

ChunkVector::ChunkVector(ChunkAllocator* pool, int initialCapacity)
    : Vector(0), pool(pool), elementsInPool(false)
{
    // The base constructor cannot reach this class's growth, so the first array is taken here.
    if (initialCapacity >= 1)
        ensureCapacity(initialCapacity);
}

ChunkVector::~ChunkVector()
{
    // Abandoned and current arrays stay in the pool; keep the base from releasing them.
    data = nullptr;
}

void ChunkVector::ensureCapacity(int n)
{
    int newSize = grownSize(n);
    if (newSize == 0)
        return;
    // Natural pointer alignment (8 bytes on 64-bit hosts).
    void* fresh = pool->alloc(sizeof(Object*) * static_cast<size_t>(newSize), alignof(Object*));
    adoptSlots(static_cast<Object**>(fresh), newSize);
}

void ChunkVector::removeRange(int from, int to, bool deleteThem)
{
    if (from > to)
        return;
    MASSERT(from>=0 && to < fillSize);
    if (deleteThem && elementsInPool) {
        for (int i = from; i <= to; i++) {
            if (data[i])
                data[i]->~Object();
        }
        deleteThem = false;
    }
    Vector::removeRange(from, to, deleteThem);
}
