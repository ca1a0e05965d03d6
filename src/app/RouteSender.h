// What sending a route by SMS and by e-mail share: the phone owner's name, the route message text with its greeting
// and the web address its footer names.
#pragma once

#include "mbase/String.h"
#include "platform/phone/ContactsFile.h"

class RouteSender {
public:
    // The owner's name from the registry (at most 80 bytes of text); empty when none is set.
    static String ownerName();
    // The greeting for from/to and the owner (a chosen contact greeted by name when contact is given), a line
    // break, the route text, the footer ("\nVisit us on " and the web address; twoBreakFooter: "\n\nVisit us on "),
    // the whole trimmed of white space at the end, then at the start.
    static String routeMessage(const String& owner, const String& routeText, const String& from, const String& to,
                               const String* contact = nullptr, bool twoBreakFooter = false);
    // The name a chosen contact is greeted by: the first name, or the last name when the first has fewer than two
    // characters.
    static String contactName(const plat::Contact& contact);
    // The web address of the footer: a setting of the application, empty until it sets one.
    static void setWebAddress(const String& address);
    static String webAddress();
};
