// The keypad's table of places: the location table, except that selecting a row before the first one changes
// nothing.
#pragma once

#include "peloxmc/MLocationTable.h"

class MKeyLocationTable : public MLocationTable {
public:
    // As the location table; a row below 0 leaves the selection, its markers and the owner as they were.
    void select(int row, int mode, bool scroll) override
    {
        if (row < 0)
            return;
        MLocationTable::select(row, mode, scroll);
    }
};
