// The phone's own services as the panels and dialogs reach them: sharing a route by SMS or e-mail with a typed
// recipient, and the cell-tower position. Made on the stack for a single call.
#pragma once

#include <cstdint>

#include "mbase/String.h"
#include "platform/ui/WindowSystem.h"

class CellPositionTarget;

class PhoneServices {
public:
    PhoneServices() = default;
    virtual ~PhoneServices() = default;

    // Each cleans its texts of bracketed parts and hands them to the sender, which shows every outcome in a box
    // owned by window; nothing is reported back.
    void sendRouteSms(plat::WindowHandle window, String number, String routeText, String from, String to);
    void sendRouteEmail(plat::WindowHandle window, String addresses, String routeText, String from, String to);
    // The image is bytes of an encoded image taken from the C heap; it is freed here whatever the outcome and
    // image becomes null.
    void sendRouteEmailWithMap(plat::WindowHandle window, String addresses, String routeText, String from, String to,
                               uint8_t*& image, int& imageBytes);

    // Starts the cell-tower lookup for target (flag set), or makes the next one ask the service again (flag clear);
    // the position reaches target on the radio layer's thread.
    void startCellTowerLocation(CellPositionTarget* target, bool flag);

    // The great-circle distance in metres between two positions (latitude, longitude) in minutes of arc.
    static double distanceMeters(double latitude1, double longitude1, double latitude2, double longitude2);

    // The text without every part from a '[' to the next ']' (brackets included; not nested). An unclosed '['
    // drops the rest, a stray ']' is dropped.
    static String removeBracketedParts(const String& text);
};
