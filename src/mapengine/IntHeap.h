// A growable binary min-heap of ints: the order in which a layer's deleted ids leave the id index.
#pragma once

class IntHeap {
public:
    // Room for capacity values (at least one) before the first doubling.
    explicit IntHeap(int capacity);
    ~IntHeap();

    void push(int value);
    // Removes and returns the smallest value; -1 when empty.
    int pop();
    int size() const { return count; }

    IntHeap(const IntHeap&) = delete;
    IntHeap& operator=(const IntHeap&) = delete;

private:
    // 1-based: the children of i are 2i and 2i + 1.
    int* values;
    int capacity;
    int count = 0;
};
