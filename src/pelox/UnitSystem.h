// Distances as the short texts of route descriptions and result lists, in metric or imperial units.
#pragma once

#include <cstdint>

#include "mbase/String.h"

// A plain value: the units of one system and the text of a distance in them.
class UnitSystem {
public:
    // kind 0 is metric, any other value imperial.
    explicit UnitSystem(int kind);

    // At most three significant digits: while the value is above limit - 1 it is divided by ten, then rounded
    // half up and multiplied back (1234 gives 1230 with a limit of 1000). Results beyond the int range saturate.
    static int roundSignificant(float value, int limit);
    // "998m", "1.05km", "101km", "1760yd", "1.24mi": below one big unit the small unit rounded to three digits,
    // up to 100 big units with two decimals cut (not rounded), above that the big unit rounded to three digits.
    String formatDistance(float metres) const;

    // Unit conversions, in double precision.
    static float metresToYards(float metres);
    static float yardsToMiles(float yards);
    static float yardsToMetres(float yards);
    static float metresToKilometres(float metres);
    static float milesToKilometres(float miles);
    static float kilometresToMiles(float kilometres);

    int8_t kind;
    // Small units per big unit: 1000 or 1760.
    int unitsPerBig;
    // Metres to small units; the imperial 1.0936 is coarser than the yard conversion, and the texts use it.
    double factor;
    String smallUnit;
    String bigUnit;
};
