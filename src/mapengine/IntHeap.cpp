// A growable binary min-heap of ints: the order in which a layer's deleted ids leave the id index.
#include "mapengine/IntHeap.h"

#include <cstring>

// Keeps ints in an array-based binary heap with the smallest at index 1. Pushes move larger
// parents down, pops move smaller children up, and slot 0 stays unused, hence the extra element in
// each allocation.
IntHeap::IntHeap(int capacity) : capacity(capacity > 0 ? capacity : 1) { values = new int[this->capacity + 1]; }

IntHeap::~IntHeap() { delete[] values; }

void IntHeap::push(int value) {
    if (count == capacity) {
        int* grown = new int[2 * capacity + 1];
        std::memcpy(grown, values, sizeof(int) * (static_cast<size_t>(count) + 1));
        delete[] values;
        values = grown;
        capacity *= 2;
    }
    int i = ++count;
    for (; i > 1 && values[i / 2] > value; i /= 2)
        values[i] = values[i / 2];
    values[i] = value;
}

int IntHeap::pop() {
    if (count == 0)
        return -1;
    int top = values[1];
    int last = values[count--];
    int i = 1;
    // The last value sinks from the top: popping 1, 3, 2, 5 moves 2 up and leaves 2, 3, 5.
    for (int child = 2; child <= count; child = 2 * i) {
        if (child < count && values[child + 1] < values[child])
            ++child;
        if (values[child] >= last)
            break;
        values[i] = values[child];
        i = child;
    }
    values[i] = last;
    return top;
}
