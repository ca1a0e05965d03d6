// The phone's own services as the panels and dialogs reach them: sharing a route by SMS or e-mail with a typed
// recipient, the cell-tower position and the voice guidance. Made on the stack for a single call.
#include "app/PhoneServices.h"

#include <cstdlib>

#include "app/CellPositionTarget.h"
#include "app/CellTowerLocator.h"
#include "app/MailRouteSender.h"
#include "app/SmsRouteSender.h"
#include "app/VoiceGuidance.h"
#include "mbase/System.h"
#include "platform/ui/SystemMessageBox.h"

// Passes requests from the panels on to the route senders, the cell-tower locator and the voice
// guidance, cleaning texts of bracketed parts on the way. A sender lives for one call, while the
// locator and the guidance are single shared instances, so guidance carries on from one
// PhoneServices object to the next. The one thing kept here is cellTarget, which
// startCellTowerLocation sets and notifyTarget reads on the same object. Because resetGuidance
// empties the guidance, it has to come before the maneuvers and route points are added.
String PhoneServices::removeBracketedParts(const String& text)
{
    String out;
    // One switch, not a depth count: "A[b]c" gives "Ac", but "[[x]y]" gives "y", since the first
    // ']' turns copying on again. Spaces around a removed part stay.
    bool copying = true;
    for (int i = 0; i < text.length(); i++) {
        MCHAR c = text.charAt(i);
        if (c == u'[')
            copying = false;
        else if (c == u']')
            copying = true;
        else if (copying)
            out += c;
    }
    return out;
}

void PhoneServices::sendRouteSmsToContact(plat::WindowHandle window, String routeText, String from, String to)
{
    SmsRouteSender sender;
    // Each text is cleaned by itself, so an unclosed '[' in the route text cannot swallow the
    // names of the start or destination.
    sender.sendToContact(window, removeBracketedParts(routeText), removeBracketedParts(from),
                         removeBracketedParts(to));
}

void PhoneServices::sendRouteEmailToContact(plat::WindowHandle window, String routeText, String from, String to)
{
    MailRouteSender sender;
    sender.sendToContact(window, removeBracketedParts(routeText), removeBracketedParts(from),
                         removeBracketedParts(to));
}

void PhoneServices::sendRouteEmailWithMapToContact(plat::WindowHandle window, String routeText, String from,
                                                   String to, uint8_t*& image, int& imageBytes)
{
    MailRouteSender sender;
    // Nothing is freed after this call, unlike in sendRouteEmailWithMap, so the caller still has
    // to release the image.
    sender.sendWithMapToContact(window, removeBracketedParts(routeText), removeBracketedParts(from),
                                removeBracketedParts(to), image, imageBytes);
}

void PhoneServices::sendRouteSms(plat::WindowHandle window, String number, String routeText, String from, String to)
{
    SmsRouteSender sender;
    // The typed recipient is cleaned too: "[x]12" is sent to "12".
    sender.sendToNumber(window, removeBracketedParts(number), removeBracketedParts(routeText),
                        removeBracketedParts(from), removeBracketedParts(to));
}

void PhoneServices::sendRouteEmail(plat::WindowHandle window, String addresses, String routeText, String from,
                                   String to)
{
    MailRouteSender sender;
    sender.sendToAddress(window, removeBracketedParts(addresses), removeBracketedParts(routeText),
                         removeBracketedParts(from), removeBracketedParts(to));
}

void PhoneServices::sendRouteEmailWithMap(plat::WindowHandle window, String addresses, String routeText, String from,
                                          String to, uint8_t*& image, int& imageBytes)
{
    MailRouteSender sender;
    sender.sendWithMapToAddress(window, removeBracketedParts(addresses), removeBracketedParts(routeText),
                                removeBracketedParts(from), removeBracketedParts(to), image, imageBytes);
    // Only after the sender has returned, as it reads these bytes. The buffer must come from
    // malloc or its kin, not from new[]; null is fine. The caller's own pointer is cleared through
    // the reference, while imageBytes is not reset here.
    free(image);
    image = nullptr;
}

void PhoneServices::startCellTowerLocation(CellPositionTarget* target, bool flag)
{
    // Replaces the earlier target whatever the flag says; after a null target notifyTarget does
    // nothing. The locator receives the same pointer directly.
    cellTarget = target;
    CellTowerLocator::instance().start(target, flag);
}

void PhoneServices::notifyTarget(double latitude, double longitude)
{
    if (cellTarget)
        cellTarget->cellPositionFound(latitude, longitude);
}

void PhoneServices::showWaitCursor() { plat::setCursor(plat::loadSystemCursor(plat::CURSOR_WAIT)); }

// Sets a fixed cursor, not one remembered by showWaitCursor, so the two calls need not be paired.
void PhoneServices::restoreCursor() { plat::setCursor(plat::loadSystemCursor(plat::CURSOR_APPSTARTING)); }

void PhoneServices::resetGuidance()
{
    String folder;
    System::getAppDirectory(folder);
    VoiceGuidance::instance().reset(folder);
}

void PhoneServices::addGuidanceManeuver(double latitude, double longitude, int mapX, int mapY, int turn, int ignored,
                                        const String& text, int roadKind)
{
    VoiceGuidance::instance().addManeuver(latitude, longitude, mapX, mapY, turn, ignored, removeBracketedParts(text),
                                          roadKind);
}

void PhoneServices::addGuidanceRoutePoint(double latitude, double longitude)
{
    VoiceGuidance::instance().addRoutePoint(latitude, longitude);
}

void PhoneServices::startGuidance(bool sound) { VoiceGuidance::instance().start(sound); }

void PhoneServices::stopGuidance(bool sound) { VoiceGuidance::instance().stop(sound); }

void PhoneServices::updateGuidance(double latitude, double longitude, int32_t mapX, int32_t mapY)
{
    VoiceGuidance::instance().update(latitude, longitude, mapX, mapY);
}

void PhoneServices::findNearestSegment(double latitude, double longitude)
{
    VoiceGuidance::instance().findNearestSegment(latitude, longitude);
}

bool PhoneServices::isArrived() { return VoiceGuidance::instance().isArrived(); }

bool PhoneServices::isRecalculationNeeded() { return VoiceGuidance::instance().isRecalculationNeeded(); }

void PhoneServices::getNextManeuverInfo(int& turn, double& latitude, double& longitude)
{
    VoiceGuidance::instance().getNextManeuverInfo(turn, latitude, longitude);
}

double PhoneServices::distanceMeters(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Dividing by 60 turns minutes of arc into degrees, and the factor 1000 turns kilometres into
    // metres. Latitudes 3000 and 3001 on one longitude become 50 and about 50.0167 degrees,
    // roughly 1.85 km apart, so the result is about 1850.
    return VoiceGuidance::greatCircleDistance(latitude1 / 60, longitude1 / 60, latitude2 / 60, longitude2 / 60, 'K') *
           1000;
}
