// The application's GPS handler: the serial GPS receiver, or the simulated one when the program was started to
// simulate it; the menu's continuous-position entry follows the position image.
#pragma once

#include "app/GpsObjectHandler.h"

class PeloxMCPanel;

class PeloxMCGpsHandler : public GpsObjectHandler {
public:
    PeloxMCGpsHandler(PeloxMCPanel* owner, bool simulate);
    // The receiver released.
    ~PeloxMCGpsHandler() override;

    // The simulated receiver when simulating, else the serial one, made through the socket library's start-up.
    GpsDevice* createGpsDevice(MGPSListener* listener, GpsMessageSink* sink) override;
    // The base's, then the menu entry "GPS_CONTINOUS" enabled and ticked as the tracking display is on.
    void updatePositionImage() override;
    // The panel's fallback positioning.
    void signalLost() override;
    // The panel's position hook.
    void positionChanged(int x, int y, double latitude, double longitude) override;

    bool isSimulating() const { return simulate; }

private:
    PeloxMCPanel* owner;
    bool simulate;
};
