// The reusable cells of one cell template in a table panel; the cells belong to the table that made them.
#pragma once

#include "mbase/Object.h"
#include "mbase/Vector.h"

class MWTComponent;

class CellPool : public Object {
public:
    CellPool() : cells(10) {}

    // The first cell not handed out since the last reset, or null when all are in use.
    MWTComponent* next();
    // A new cell that counts as in use.
    void add(MWTComponent* cell);
    void reset() { used = 0; }
    int size() const { return cells.size(); }

    // Not owned.
    Vector cells;
    int used = 0;
};
