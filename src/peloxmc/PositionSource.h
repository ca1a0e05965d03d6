// Where the device is: the main panel's source of the current position (the GPS or cell positioning of the
// application's panel).
#pragma once

class PositionSource {
public:
    virtual ~PositionSource() = default;
    // The current position in arc minutes (degrees times 60; x longitude, y latitude); false when there is none.
    virtual bool getPosition(double& x, double& y) = 0;
    // The source's own query with two arguments, as the application's panel defines it.
    virtual bool query(int a, int b) = 0;
};
