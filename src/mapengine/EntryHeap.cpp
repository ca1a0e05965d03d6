// Staged changes of the object store and the min-heap that orders them by layer and cell.
#include "mapengine/EntryHeap.h"

#include <cstring>

#include "mbase/Memory.h"

EntryHeap::EntryHeap(int capacity) { init(capacity); }

EntryHeap::~EntryHeap() { release(); }

void EntryHeap::init(int newCapacity) {
    release();
    capacity = newCapacity < 1 ? 1 : newCapacity;
    keys = static_cast<int64_t*>(mbaseMallocArray(static_cast<size_t>(capacity) + 1, sizeof(int64_t)));
    entries = static_cast<StagedEntry**>(mbaseMallocArray(static_cast<size_t>(capacity) + 1, sizeof(StagedEntry*)));
    count = 0;
}

void EntryHeap::release() {
    for (int i = 1; i <= count; ++i) {
        mbaseFree(entries[i]->record);
        entries[i]->record = nullptr;
    }
    mbaseFree(keys);
    mbaseFree(entries);
    keys = nullptr;
    entries = nullptr;
    count = 0;
}

void EntryHeap::push(StagedEntry* entry) {
    if (count == capacity) {
        size_t grown = 2 * static_cast<size_t>(capacity) + 1;
        int64_t* grownKeys = static_cast<int64_t*>(mbaseMallocArray(grown, sizeof(int64_t)));
        StagedEntry** grownEntries = static_cast<StagedEntry**>(mbaseMallocArray(grown, sizeof(StagedEntry*)));
        memcpy(grownKeys + 1, keys + 1, static_cast<size_t>(count) * sizeof(int64_t));
        memcpy(grownEntries + 1, entries + 1, static_cast<size_t>(count) * sizeof(StagedEntry*));
        mbaseFree(keys);
        mbaseFree(entries);
        keys = grownKeys;
        entries = grownEntries;
        capacity *= 2;
    }
    int64_t key = entry->sortKey;
    int i = ++count;
    while (i > 1 && keys[i / 2] > key) {
        keys[i] = keys[i / 2];
        entries[i] = entries[i / 2];
        i /= 2;
    }
    keys[i] = key;
    entries[i] = entry;
}

StagedEntry* EntryHeap::pop() {
    if (count == 0)
        return nullptr;
    StagedEntry* top = entries[1];
    int64_t lastKey = keys[count];
    StagedEntry* lastEntry = entries[count];
    --count;
    // The hole at the top goes down to a leaf along the smaller children (the left one of equals) without
    // comparing with the last item on the way, then the last item climbs back while its parent is not below it.
    // It ends where sifting it down from the top would have, since the keys along the path only grow.
    int i = 1;
    // Two levels a step while all four grandchildren are there: their keys are compared at once with the two
    // children's, so the step waits on memory once for both levels. The choice is worked out without branches,
    // since which child is smaller cannot be guessed.
    while (4 * i + 3 <= count) {
        int left = 2 * i;
        int grand = 4 * i;
        int right = keys[left + 1] < keys[left];
        int leftsRight = keys[grand + 1] < keys[grand];
        int rightsRight = keys[grand + 3] < keys[grand + 2];
        int child = left + right;
        int grandchild = grand + 2 * right + (leftsRight ^ ((leftsRight ^ rightsRight) & -right));
        keys[i] = keys[child];
        entries[i] = entries[child];
        keys[child] = keys[grandchild];
        entries[child] = entries[grandchild];
        i = grandchild;
    }
    int child = 2 * i;
    for (; child < count; child = 2 * i) {
        child += keys[child + 1] < keys[child];
        keys[i] = keys[child];
        entries[i] = entries[child];
        i = child;
    }
    if (child == count) {
        keys[i] = keys[child];
        entries[i] = entries[child];
        i = child;
    }
    while (i > 1 && keys[i / 2] >= lastKey) {
        keys[i] = keys[i / 2];
        entries[i] = entries[i / 2];
        i /= 2;
    }
    keys[i] = lastKey;
    entries[i] = lastEntry;
    return top;
}
