// ChunkHashtable: a Hashtable whose bucket arrays and entries come from an arena and die with it.
#include "mbase/ChunkHashtable.h"

#include "mbase/ChunkAllocator.h"

#include <cstring>
#include <new>

ChunkHashtable::ChunkHashtable(ChunkAllocator* pool, int capacity, double loadFactor)
    : Hashtable(0, loadFactor), pool(pool), keysInPool(false), valuesInPool(false)
{
    // The base constructor cannot reach this class's storage, so the buckets are made here.
    if (capacity >= 1)
        initTable(capacity, loadFactor);
}

ChunkHashtable::~ChunkHashtable()
{
    clear(false, false);
    // Keep the base destructor from releasing pool memory.
    buckets = nullptr;
    tableSize = 0;
}

void ChunkHashtable::setOwnership(bool keysInPool, bool valuesInPool)
{
    this->keysInPool = keysInPool;
    this->valuesInPool = valuesInPool;
}

HashtableEntry** ChunkHashtable::newBuckets(int n)
{
    // Natural pointer alignment (8 bytes on 64-bit hosts).
    size_t bytes = sizeof(HashtableEntry*) * static_cast<size_t>(n);
    void* array = pool->alloc(bytes, alignof(HashtableEntry*));
    std::memset(array, 0, bytes);
    return static_cast<HashtableEntry**>(array);
}

void ChunkHashtable::releaseBuckets(HashtableEntry**)
{
    // An abandoned bucket array stays in the pool until the pool is freed.
}

HashtableEntry* ChunkHashtable::newEntry()
{
    void* entry = pool->alloc(sizeof(HashtableEntry), alignof(HashtableEntry));
    return new (entry) HashtableEntry();
}

void ChunkHashtable::releaseEntry(HashtableEntry*)
{
    // The entry's memory stays in the pool; the pool only keeps count of it.
    pool->release(sizeof(HashtableEntry));
}

void ChunkHashtable::disposeKey(Object* key)
{
    if (keysInPool)
        key->~Object();
    else
        delete key;
}

void ChunkHashtable::disposeValue(Object* value)
{
    if (valuesInPool)
        value->~Object();
    else
        delete value;
}

void ChunkHashtable::clear(bool deleteKeys, bool deleteValues)
{
    if (!disposeContents(deleteKeys, deleteValues))
        return;
    // The entries are left in the pool.
    for (int i = 0; i < tableSize; i++)
        buckets[i] = nullptr;
    count = 0;
}

void ChunkHashtable::moveToPool(ChunkAllocator* newPool)
{
    HashtableEntry** old = buckets;
    int oldSize = tableSize;
    pool = newPool;
    if (!old || oldSize <= 0)
        return;
    buckets = newBuckets(oldSize);
    for (int i = 0; i < oldSize; i++) {
        for (HashtableEntry* e = old[i]; e; e = e->next) {
            HashtableEntry* copy = newEntry();
            copy->hash = e->hash;
            copy->key = e->key;
            copy->value = e->value;
            int b = bucketOf(e->hash, oldSize);
            copy->next = buckets[b];
            buckets[b] = copy;
        }
    }
}
