// Staged changes of the object store and the min-heap that orders them by layer and cell.
#include "mapengine/EntryHeap.h"

#include "mbase/Memory.h"

EntryHeap::EntryHeap(int capacity) { init(capacity); }

EntryHeap::~EntryHeap() { release(); }

void EntryHeap::init(int newCapacity) {
    release();
    capacity = newCapacity < 1 ? 1 : newCapacity;
    items = static_cast<Item*>(mbaseMallocArray(static_cast<size_t>(capacity) + 1, sizeof(Item)));
    count = 0;
}

void EntryHeap::release() {
    for (int i = 1; i <= count; ++i) {
        mbaseFree(items[i].entry->record);
        items[i].entry->record = nullptr;
    }
    mbaseFree(items);
    items = nullptr;
    count = 0;
}

void EntryHeap::push(StagedEntry* entry) {
    if (count == capacity) {
        Item* grown = static_cast<Item*>(mbaseMallocArray(2 * static_cast<size_t>(capacity) + 1, sizeof(Item)));
        for (int i = 1; i <= count; ++i)
            grown[i] = items[i];
        mbaseFree(items);
        items = grown;
        capacity *= 2;
    }
    int64_t key = entry->sortKey;
    int i = ++count;
    while (i > 1 && items[i / 2].sortKey > key) {
        items[i] = items[i / 2];
        i /= 2;
    }
    items[i] = Item{key, entry};
}

StagedEntry* EntryHeap::pop() {
    if (count == 0)
        return nullptr;
    StagedEntry* top = items[1].entry;
    Item last = items[count--];
    int i = 1;
    for (;;) {
        int child = 2 * i;
        if (child > count)
            break;
        if (child < count && items[child + 1].sortKey < items[child].sortKey)
            ++child;
        if (items[child].sortKey >= last.sortKey)
            break;
        items[i] = items[child];
        i = child;
    }
    items[i] = last;
    return top;
}
