// What receives the position that a cell-tower lookup found.
#pragma once

class CellPositionTarget {
public:
    virtual ~CellPositionTarget() = default;
    // Latitude and longitude in minutes of arc, both 0 when the service knew no position for the cell. Called on
    // the radio layer's thread.
    virtual void cellPositionFound(double latitude, double longitude) = 0;
    // A lookup that was started ends without a position: the radio layer could not be opened, or the service could
    // not be asked. Called on the radio layer's thread, or on the starting one.
    virtual void cellPositionUnavailable() {}
};
