// TrigTables: the process-wide fixed-point sine table (4096 steps per turn, 16.16) and arctangent table
// (1024 entries, 4096ths of a turn), built once on first use and kept by the system context.
#pragma once

#include <cstdint>

class TrigTables {
public:
    static constexpr int SINE_STEPS = 4096;
    static constexpr int ARCTAN_ENTRIES = 1024;

    // Points at the shared tables, building them first when they do not exist yet.
    TrigTables();

    // The angle of (x, y) in 4096ths of a turn, counter-clockwise from the positive x axis.
    int atan2(int y, int x) const;

    // Indexed directly by the drawing code; a cosine is the sine 1024 steps further on.
    const int32_t* sine;
    const int32_t* arctan;
};
