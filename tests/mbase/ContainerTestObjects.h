// Objects for the container tests that count their own destruction, and probes that expose container internals.
#pragma once

#include <memory>
#include <vector>

#include "mbase/ChunkHashtable.h"
#include "mbase/ChunkVector.h"
#include "mbase/Hashtable.h"
#include "mbase/Object.h"
#include "mbase/Vector.h"

// Adds one to *deaths when destroyed, whether deleted or destroyed in place.
class CountedObject : public Object {
public:
    explicit CountedObject(int* deaths) : deaths(deaths) {}
    ~CountedObject() override { ++*deaths; }

private:
    int* deaths;
};

// A key with a chosen hash and identity equality unless the same tag is given: lets a test pick buckets.
class TaggedKey : public Object {
public:
    TaggedKey(int hash, int tag, int* deaths = nullptr) : hash(hash), tag(tag), deaths(deaths) {}
    ~TaggedKey() override
    {
        if (deaths)
            ++*deaths;
    }
    int hashCode() const override { return hash; }
    bool equals(const Object* other) const override
    {
        auto* k = dynamic_cast<const TaggedKey*>(other);
        return k && k->tag == tag;
    }

private:
    int hash;
    int tag;
    int* deaths;
};

// Owns the keys made by a test so that none leak.
class KeyPool {
public:
    Object* key(int hash, int tag)
    {
        owned.push_back(std::make_unique<TaggedKey>(hash, tag));
        return owned.back().get();
    }

private:
    std::vector<std::unique_ptr<Object>> owned;
};

class VectorProbe : public Vector {
public:
    using Vector::Vector;
    int slots() const { return capacity; }
    Object** array() const { return data; }
};

class ChunkVectorProbe : public ChunkVector {
public:
    using ChunkVector::ChunkVector;
    int slots() const { return capacity; }
    Object** array() const { return data; }
};

class HashtableProbe : public Hashtable {
public:
    using Hashtable::Hashtable;
    int bucketCount() const { return tableSize; }
    int limit() const { return threshold; }
    HashtableEntry** bucketArray() const { return buckets; }
};

class ChunkHashtableProbe : public ChunkHashtable {
public:
    using ChunkHashtable::ChunkHashtable;
    int bucketCount() const { return tableSize; }
    int limit() const { return threshold; }
    HashtableEntry** bucketArray() const { return buckets; }
};
