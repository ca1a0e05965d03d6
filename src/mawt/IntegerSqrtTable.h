// floor(sqrt(i)) for every squared distance between two RGB colours (0 to 3 x 255 x 255), built on request.
#pragma once

class IntegerSqrtTable {
public:
    static const int SIZE = 195076;

    // Builds the table once and returns it.
    static const int* create();
    // The table, or null when it has not been built or was released.
    static const int* get() { return table; }
    // Frees the table; get answers null again.
    static void release();

private:
    static int* table;
};
