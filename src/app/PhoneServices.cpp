// The phone's own services as the panels and dialogs reach them: sharing a route by SMS or e-mail with a typed
// recipient, and the cell-tower position. Made on the stack for a single call.
#include "app/PhoneServices.h"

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
