// The phone's own services as the panels and dialogs reach them: sharing a route by SMS or e-mail with a contact or
// a typed recipient, the wait cursor, the cell-tower position and the voice guidance. Made on the stack for a single
// call.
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
    // owned by window; nothing is reported back. The contact variants let the user pick the contact.
    void sendRouteSmsToContact(plat::WindowHandle window, String routeText, String from, String to);
    void sendRouteEmailToContact(plat::WindowHandle window, String routeText, String from, String to);
    // The image stays the caller's.
    void sendRouteEmailWithMapToContact(plat::WindowHandle window, String routeText, String from, String to,
                                        uint8_t*& image, int& imageBytes);
    void sendRouteSms(plat::WindowHandle window, String number, String routeText, String from, String to);
    void sendRouteEmail(plat::WindowHandle window, String addresses, String routeText, String from, String to);
    // The image is bytes of an encoded image taken from the C heap; it is freed here whatever the outcome and
    // image becomes null.
    void sendRouteEmailWithMap(plat::WindowHandle window, String addresses, String routeText, String from, String to,
                               uint8_t*& image, int& imageBytes);

    // Starts the cell-tower lookup for target (flag set), or makes the next one ask the service again (flag clear);
    // the position reaches target on the radio layer's thread.
    void startCellTowerLocation(CellPositionTarget* target, bool flag);
    // Hands a position (minutes of arc) to the target the last start recorded, when there is one.
    void notifyTarget(double latitude, double longitude);

    // The system's wait cursor, and the cursor that takes its place again.
    static void showWaitCursor();
    static void restoreCursor();

    // The process's voice guidance. Positions are in minutes of arc, latitude first.
    // Empties the guidance; its sounds come from the program folder.
    void resetGuidance();
    // ignored is handed on unread; the text loses its bracketed parts.
    void addGuidanceManeuver(double latitude, double longitude, int mapX, int mapY, int turn, int ignored,
                             const String& text, int roadKind);
    void addGuidanceRoutePoint(double latitude, double longitude);
    void startGuidance(bool sound);
    void stopGuidance(bool sound);
    void updateGuidance(double latitude, double longitude, int32_t mapX, int32_t mapY);
    void findNearestSegment(double latitude, double longitude);
    bool isArrived();
    bool isRecalculationNeeded();
    // The maneuver after the current one; -1, 0, 0 when none follows.
    void getNextManeuverInfo(int& turn, double& latitude, double& longitude);

    // The great-circle distance in metres between two positions (latitude, longitude) in minutes of arc.
    static double distanceMeters(double latitude1, double longitude1, double latitude2, double longitude2);

    // The text without every part from a '[' to the next ']' (brackets included; not nested). An unclosed '['
    // drops the rest, a stray ']' is dropped.
    static String removeBracketedParts(const String& text);

private:
    // The target of the last cell-tower start (not owned).
    CellPositionTarget* cellTarget = nullptr;
};
