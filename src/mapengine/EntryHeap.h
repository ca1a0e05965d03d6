// Staged changes of the object store and the min-heap that orders them by layer and cell.
#pragma once

#include <cstdint>

// One staged change: a new version of an object (record set) or the removal of one (record null). The sort key
// orders by cell key, then by layer (layer + layerCount x key in 64 bits, so it never wraps).
struct StagedEntry {
    StagedEntry(int64_t sortKey, unsigned char* record, int length, StagedEntry* next, int id, int layer, int key)
        : sortKey(sortKey), record(record), length(length), next(next), id(id), layer(layer), key(key) {}

    int64_t sortKey;
    // A heap block owned by the entry (mbaseMalloc; in the store's staging arena when inArena), or null for a
    // removal.
    unsigned char* record;
    int length;
    // The next entry in the same hash bucket.
    StagedEntry* next;
    int id;
    int layer;
    // The cell key, -1 for a deletion.
    int key;
    bool inArena = false;

    // Gives up the record: freed unless the staging arena holds it (that goes as a whole after the commit).
    void dropRecord();
};

// A 1-based binary min-heap of entry pointers; equal keys prefer the left child. The entries themselves live in
// the store's staging arena; destroying the heap frees the records of the entries still in it.
class EntryHeap {
public:
    explicit EntryHeap(int capacity);
    ~EntryHeap();

    void init(int capacity);
    // Doubles the capacity when it is reached.
    void push(StagedEntry* entry);
    // Grows the capacity to at least capacity entries at once, keeping the entries.
    void reserve(int capacity);
    // The entry with the smallest sort key, or null when empty.
    StagedEntry* pop();
    // The entry that pop hands out next, or null when empty.
    StagedEntry* peek() const { return count > 0 ? items[1].entry : nullptr; }
    // The sort key of the entry that pop hands out next (the heap must not be empty).
    int64_t peekKey() const { return items[1].key; }
    // Entry i (1-based).
    StagedEntry* get(int i) const { return items[i].entry; }
    int size() const { return count; }
    // The entries it holds without growing.
    int getCapacity() const { return capacity; }
    // Keeps the first n entries (without freeing the others' records: they have been handed on).
    void reset(int n) { count = n; }

    EntryHeap(const EntryHeap&) = delete;
    EntryHeap& operator=(const EntryHeap&) = delete;

private:
    void release();

    // The sort key is copied beside its entry's pointer when pushed: a pop compares keys without visiting the
    // entries, and the key and pointer that a step down compares and moves come in one read.
    struct Item {
        int64_t key;
        StagedEntry* entry;
    };
    Item* items = nullptr;
    int capacity = 0;
    int count = 0;
};
