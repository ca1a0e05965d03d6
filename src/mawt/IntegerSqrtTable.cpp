// floor(sqrt(i)) for i below 3 x 255 x 255 + 1, in one block kept until released.
#include "mawt/IntegerSqrtTable.h"

#include <mutex>

namespace {

// Serialises building and releasing; readers of a built table take no lock.
std::mutex buildLock;

}  // namespace

std::atomic<int*> IntegerSqrtTable::table{nullptr};

const int* IntegerSqrtTable::create() {
    int* built = table.load(std::memory_order_acquire);
    if (built != nullptr) {
        return built;
    }
    std::lock_guard<std::mutex> guard(buildLock);
    built = table.load(std::memory_order_relaxed);
    if (built != nullptr) {
        return built;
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
    // Published whole: a reader that sees the pointer sees every entry.
    table.store(t, std::memory_order_release);
    return t;
}

void IntegerSqrtTable::release() {
    std::lock_guard<std::mutex> guard(buildLock);
    delete[] table.exchange(nullptr, std::memory_order_acq_rel);
}
