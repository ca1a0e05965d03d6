// floor(sqrt(i)) for i below 3 x 255 x 255 + 1, in one block kept until released.
#include "mawt/IntegerSqrtTable.h"

int* IntegerSqrtTable::table = nullptr;

const int* IntegerSqrtTable::create() {
    if (table != nullptr) {
        return table;
    }
    int* t = new int[SIZE];
    // Walk the roots upwards instead of taking a square root per entry.
    int root = 0;
    for (int i = 0; i < SIZE; i++) {
        while ((root + 1) * (root + 1) <= i) {
            root++;
        }
        t[i] = root;
    }
    table = t;
    return table;
}

void IntegerSqrtTable::release() {
    delete[] table;
    table = nullptr;
}
