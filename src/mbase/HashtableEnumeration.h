// HashtableEnumeration: walks the keys or the values of a Hashtable, highest bucket first.
#pragma once

#include "mbase/Enumeration.h"

struct HashtableEntry;

// Reads the table directly: the table must not change while it is walked.
class HashtableEnumeration : public Enumeration {
public:
    HashtableEnumeration();

    // Fills the walk from explicit values: keys or values, the bucket count and array, the entry count.
    void set(bool keys, int bucketCount, HashtableEntry** buckets, int total);

    bool hasMoreElements() override;
    Object* nextElement() override;

private:
    bool keys;
    int bucketIndex;
    int total;
    int returned;
    HashtableEntry** buckets;
    HashtableEntry* current;
};
