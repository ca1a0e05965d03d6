// The phone's own services as the panels and dialogs reach them: sharing a route by SMS or e-mail with a typed
// recipient, and the cell-tower position. Made on the stack for a single call.
#include "app/PhoneServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/CellTowerLocator.h"
#include "app/MailRouteSender.h"
#include "app/SmsRouteSender.h"

String PhoneServices::removeBracketedParts(const String& text)
{
    String out;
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

void PhoneServices::sendRouteSms(plat::WindowHandle window, String number, String routeText, String from, String to)
{
    SmsRouteSender sender;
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
    free(image);
    image = nullptr;
}

void PhoneServices::startCellTowerLocation(CellPositionTarget* target, bool flag)
{
    CellTowerLocator::instance().start(target, flag);
}

double PhoneServices::distanceMeters(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Statute miles per degree of a great circle, kilometres per statute mile.
    const double milesPerDegree = 69.09;
    const double kmPerMile = 1.609344;
    const double radians = 0.017453292519943295 / 60.0;
    const double a = latitude1 * radians, b = latitude2 * radians;
    // Rounding can carry the cosine of a zero angle past 1.
    const double c = std::clamp(std::sin(a) * std::sin(b) + std::cos(a) * std::cos(b) *
                                                                 std::cos((longitude1 - longitude2) * radians),
                                -1.0, 1.0);
    return std::fabs(std::acos(c) * 57.29577951308232 * milesPerDegree * kmPerMile * 1000.0);
}
