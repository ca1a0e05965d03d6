// FlightSettings: speed, view height and look-ahead of the 3-D flight for each of the ten road types.
#pragma once

class FlightSettings {
public:
    static constexpr int ROAD_TYPES = 10;

    FlightSettings();

    // Sets the speed scale to speed and multiplies each road type's speed by speed percent.
    void scale(double speed);

    double speedScale = 100.0;
    // Raster units per animation step, by road type.
    double speeds[ROAD_TYPES];
    int viewHeights[ROAD_TYPES];
    // Route points the flight looks ahead for a street change, by road type (times 4).
    int lookAhead[ROAD_TYPES];
};
