// The count of bytes transferred with the map service that the data counters show: the figure "<n> kb" over every
// session a display has seen.
#pragma once

#include <cstdint>

#include "mbase/String.h"

class Session;

// Not locked: each display counts from its own periodic work on one thread.
class TrafficCounter {
public:
    // Reads session's counters (null: nothing happens); true when they changed since the last reading.
    bool count(const Session* session);
    // A reading of source's counters (source is only compared: another one starts counting from 0 again).
    bool count(const void* source, int64_t received, int64_t sent);
    // The figure of the last change, 0 before the first one.
    int getFigure() const { return figure; }
    // "<figure> kb".
    String getText() const;

    // The figure shown for total bytes: the kilobytes with a 10 % allowance, raised to the next multiple of 10.
    static int figureFor(int64_t total);

private:
    // The source read last, its counters as last seen, and the bytes of earlier sources.
    const void* lastSource = nullptr;
    int64_t lastReceived = 0;
    int64_t lastSent = 0;
    int64_t carried = 0;
    int figure = 0;
};
