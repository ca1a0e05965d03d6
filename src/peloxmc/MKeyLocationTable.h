// The keypad's table of found places: the location table, except that selecting a row before the first one changes
// nothing.
#pragma once

#include "peloxmc/MLocationTable.h"

class MKeyLocationTable : public MLocationTable {
public:
    // As the location table; a row below 0 leaves the selection, its marker and the owner as they were.
    void selectRow(int row, bool scroll, bool notify) override
    {
        if (row < 0)
            return;
        MLocationTable::selectRow(row, scroll, notify);
    }
};
