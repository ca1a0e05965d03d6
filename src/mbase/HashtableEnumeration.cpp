// HashtableEnumeration: walks the keys or the values of a Hashtable, highest bucket first.
#include "mbase/HashtableEnumeration.h"

#include "mbase/Hashtable.h"

HashtableEnumeration::HashtableEnumeration()
    : keys(false), bucketIndex(0), total(0), returned(0), buckets(nullptr), current(nullptr)
{
}

void HashtableEnumeration::set(bool keys, int bucketCount, HashtableEntry** buckets, int total)
{
    this->keys = keys;
    // A missing bucket array walks nothing.
    bucketIndex = buckets ? bucketCount : 0;
    this->total = total;
    returned = 0;
    this->buckets = buckets;
    current = nullptr;
}

bool HashtableEnumeration::hasMoreElements()
{
    return returned < total;
}

Object* HashtableEnumeration::nextElement()
{
    while (!current) {
        if (bucketIndex <= 0)
            return nullptr;
        current = buckets[--bucketIndex];
    }
    HashtableEntry* e = current;
    returned++;
    current = e->next;
    return keys ? e->key : e->value;
}
