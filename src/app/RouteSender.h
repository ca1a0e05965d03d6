// What sending a route by SMS and by e-mail share: the phone owner's name, the route message text and the web
// address its footer names.
#pragma once

#include "mbase/String.h"

class RouteSender {
public:
    // The owner's name from the registry (at most 80 bytes of text); empty when none is set.
    static String ownerName();
    // The greeting for from/to and the owner, a line break, the route text, the footer ("\nVisit us on " and the
    // web address), the whole trimmed of white space at the end, then at the start.
    static String routeMessage(const String& owner, const String& routeText, const String& from, const String& to);
    // The web address of the footer: a setting of the application, empty until it sets one.
    static void setWebAddress(const String& address);
    static String webAddress();
};
