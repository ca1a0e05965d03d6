// floor(sqrt(i)) for every squared distance between two RGB colours (0 to 3 x 255 x 255), built on request.
#pragma once

#include <atomic>

class IntegerSqrtTable {
public:
    static const int SIZE = 195076;

    // Builds the table once and returns it; threads asking at the same time get the one table.
    static const int* create();
    // The table, or null when it has not been built or was released.
    static const int* get() { return table.load(std::memory_order_acquire); }
    // Frees the table; get answers null again. No thread may still be reading it.
    static void release();

private:
    static std::atomic<int*> table;
};
