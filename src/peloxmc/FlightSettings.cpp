// FlightSettings: the road-type table's defaults and its speed scaling.
#include "peloxmc/FlightSettings.h"

// Fills the per-road-type tables: types 0 to 2 get their own speed and height, types 0 to 4 their
// own look-ahead, the rest shared defaults.
FlightSettings::FlightSettings()
{
    const double firstSpeeds[] = {200.0, 50.0, 25.0};
    const int firstHeights[] = {3500, 2000, 800};
    const int firstLookAhead[] = {20, 15, 8, 6, 4};
    for (int t = 0; t < ROAD_TYPES; ++t) {
        speeds[t] = t < 3 ? firstSpeeds[t] : 20.0;
        viewHeights[t] = t < 3 ? firstHeights[t] : 500;
        lookAhead[t] = t < 5 ? firstLookAhead[t] : 3;
    }
}

void FlightSettings::scale(double speed)
{
    speedScale = speed;
    for (double& s : speeds)
        s *= speed * 0.01;
}
