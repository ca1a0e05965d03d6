// The length a scale bar shows: the longest round length (1, 2 or 5 times a power of ten) in metres, yards or
// tenths of a mile that fits a given width, with its text and its length in pixels.
#pragma once

#include <cstdint>

#include "mbase/String.h"

class ScaleStep {
public:
    enum Unit { METRES, YARDS, TENTH_MILES };

    // metresPerPixel: the ground length of one pixel (0 or less, or not finite, counts as 0.01); width: the
    // pixels the bar may take; metric: metres and kilometres, else yards and miles; barLength: the previous bar
    // length. Fills text and barLength. When not even two units fit, the bar shows one unit at its own length
    // (at most 8192 pixels).
    static void choose(double metresPerPixel, int width, bool metric, String& text, int& barLength);
    // The text of a length of step units: "500 m", "2 km", "1000 yd", "0.5 mi", "2 mi".
    static void format(int64_t step, Unit unit, String& text);

    // The yards in a metre, and the yards in a tenth of a mile.
    static constexpr double YARDS_PER_METRE = 1.0936;
    static constexpr int YARDS_PER_TENTH_MILE = 176;
    // Above this many yards the bar turns to tenths of a mile.
    static constexpr int MOST_YARDS = 1093;
};
