// The start counter of the terms check: file "TermLog" in the user folder, one 32-bit little-endian number.
#pragma once

#include <cstdint>

class TermLog {
public:
    // Before a map is open: reads the counter (0 when the file is missing, 1 when it cannot be read), answers false
    // when it is 2 or more, else stores it increased by one (the file replaced whole) and answers true. Once a map
    // is open nothing is read and the answer is true.
    static bool check(bool mapOpen);
    // The counter as stored: 0 when the file is missing, 1 when it is shorter than four bytes.
    static int32_t read(bool& missing, bool& unreadable);
};
