// ChunkHashtable: a Hashtable whose bucket arrays and entries come from an arena and die with it.
#pragma once

#include "mbase/Hashtable.h"

class ChunkAllocator;

class ChunkHashtable : public Hashtable {
public:
    ChunkHashtable(ChunkAllocator* pool, int capacity, double loadFactor);
    // Releases nothing: buckets and entries belong to the pool.
    ~ChunkHashtable() override;

    void clear(bool deleteKeys, bool deleteValues) override;

    // When set, keys or values live in a pool: wherever the table would delete them, it destroys them in place.
    void setOwnership(bool keysInPool, bool valuesInPool);
    // Rebuilds buckets and entries in another pool; the old ones stay behind in the old pool.
    void moveToPool(ChunkAllocator* newPool);

protected:
    HashtableEntry** newBuckets(int n) override;
    void releaseBuckets(HashtableEntry** array) override;
    HashtableEntry* newEntry() override;
    void releaseEntry(HashtableEntry* entry) override;
    void disposeKey(Object* key) override;
    void disposeValue(Object* value) override;

    ChunkAllocator* pool;
    bool keysInPool;
    bool valuesInPool;
};
