// Hashtable: chained hash table from key objects to value objects over their hashCode and equals.
#pragma once

#include "mbase/Object.h"

class HashtableEnumeration;

// One key/value pair in a bucket chain (32 bytes with 64-bit pointers); not an object.
struct HashtableEntry {
    int hash;
    Object* key;
    Object* value;
    HashtableEntry* next;
};

class Hashtable : public Object {
public:
    // capacity >= 1 makes the buckets at once; below 1 the table has none.
    Hashtable(int capacity, double loadFactor);
    // Drops every entry and the buckets; keys and values stay alive.
    ~Hashtable() override;

    bool instanceof(int id) const override;

    virtual int size() const;
    virtual bool isEmpty() const;
    // True when some stored value's equals answers true for value.
    virtual bool contains(const Object* value) const;
    virtual bool containsKey(const Object* key) const;
    virtual Object* get(const Object* key) const;
    virtual void keys(HashtableEnumeration& e) const;
    virtual void elements(HashtableEnumeration& e) const;
    virtual void rehash();
    // Returns the previous value (null when deleteOldValue is set or the key is new).
    virtual Object* put(Object* key, Object* value, bool deleteOldKey, bool deleteOldValue);
    // Returns the removed value pointer, already deleted when deleteValue is set.
    virtual Object* remove(const Object* key, bool deleteKey, bool deleteValue);
    virtual void clear(bool deleteKeys, bool deleteValues);
    virtual int nextPrime(int n) const;
    virtual void initTable(int capacity, double loadFactor);

    Hashtable(const Hashtable&) = delete;
    Hashtable& operator=(const Hashtable&) = delete;

protected:
    // Storage hooks: the global allocation here, an arena in ChunkHashtable.
    virtual HashtableEntry** newBuckets(int n);
    virtual void releaseBuckets(HashtableEntry** array);
    virtual HashtableEntry* newEntry();
    virtual void releaseEntry(HashtableEntry* entry);
    virtual void disposeKey(Object* key);
    virtual void disposeValue(Object* value);

    // The entry whose key matches key, and its predecessor in the chain (null for the head).
    HashtableEntry* find(const Object* key, HashtableEntry** prev) const;
    int bucketOf(int hash, int buckets) const;
    // Deletes (through the hooks) every non-null key or value, walked as an enumeration does.
    void disposeAll(bool keys);
    // What clear does before it drops the entries: the keys and/or values it is asked to delete.
    // False when there is no table to clear.
    bool disposeContents(bool deleteKeys, bool deleteValues);

    int count;
    int tableSize;
    int threshold;
    double loadFactor;
    HashtableEntry** buckets;
};
