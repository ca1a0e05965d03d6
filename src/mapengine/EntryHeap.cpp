// Staged changes of the object store and the min-heap that orders them by layer and cell.
#include "mapengine/EntryHeap.h"

#include <cstring>

#include "mbase/Memory.h"

void StagedEntry::dropRecord() {
    if (!inArena)
        mbaseFree(record);
    record = nullptr;
    inArena = false;
}

EntryHeap::EntryHeap(int capacity) { init(capacity); }

EntryHeap::~EntryHeap() { release(); }

void EntryHeap::init(int newCapacity) {
    release();
    capacity = newCapacity < 1 ? 1 : newCapacity;
    items = static_cast<Item*>(mbaseMallocArray(static_cast<size_t>(capacity) + 1, sizeof(Item)));
    count = 0;
}

void EntryHeap::release() {
    for (int i = 1; i <= count; ++i)
        items[i].entry->dropRecord();
    mbaseFree(items);
    items = nullptr;
    count = 0;
}

void EntryHeap::reserve(int wanted) {
    if (wanted <= capacity)
        return;
    Item* grownItems = static_cast<Item*>(mbaseMallocArray(static_cast<size_t>(wanted) + 1, sizeof(Item)));
    memcpy(grownItems + 1, items + 1, static_cast<size_t>(count) * sizeof(Item));
    mbaseFree(items);
    items = grownItems;
    capacity = wanted;
}

void EntryHeap::push(StagedEntry* entry) {
    if (count == capacity)
        reserve(2 * capacity);
    int64_t key = entry->sortKey;
    int i = ++count;
    while (i > 1 && items[i / 2].key > key) {
        items[i] = items[i / 2];
        i /= 2;
    }
    items[i] = Item{key, entry};
}

StagedEntry* EntryHeap::pop() {
    if (count == 0)
        return nullptr;
    StagedEntry* top = items[1].entry;
    Item last = items[count];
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
        int right = items[left + 1].key < items[left].key;
        int leftsRight = items[grand + 1].key < items[grand].key;
        int rightsRight = items[grand + 3].key < items[grand + 2].key;
        int child = left + right;
        int grandchild = grand + 2 * right + (leftsRight ^ ((leftsRight ^ rightsRight) & -right));
        items[i] = items[child];
        items[child] = items[grandchild];
        i = grandchild;
    }
    int child = 2 * i;
    for (; child < count; child = 2 * i) {
        child += items[child + 1].key < items[child].key;
        items[i] = items[child];
        i = child;
    }
    if (child == count) {
        items[i] = items[child];
        i = child;
    }
    while (i > 1 && items[i / 2].key >= last.key) {
        items[i] = items[i / 2];
        i /= 2;
    }
    items[i] = last;
    return top;
}
