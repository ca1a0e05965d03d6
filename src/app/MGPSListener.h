// The receiver of a GPS device's events, called on the device's own thread.
#pragma once

class MGPSListener {
public:
    // The events a device sends as the first argument of gpsCall.
    enum Event {
        CONNECTED = 0,
        CONNECTING = 1,
        CONNECTION_FAILED = 2,
        LINK_CLOSED = 3,
        SENTENCE = 4,
        NOT_FOUND = 5,
        NO_SENTENCE = 6,
    };

    virtual ~MGPSListener() = default;
    // event: one of Event; flag as the event defines it; the last two are 0.
    virtual void gpsCall(int event, int flag, int arg3, int arg4) = 0;
};
