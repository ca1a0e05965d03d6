// What sending a route by SMS and by e-mail share: the phone owner's name, the route message text with its greeting
// and the web address its footer names.
#include "app/RouteSender.h"

#include <mutex>

#include "platform/fs/RegistryHive.h"
#include "platform/text/CharClass.h"

namespace {

// Held by both setWebAddress and webAddress, the two functions that reach address().
std::mutex addressLock;
String& address()
{
    // Built on the first call, so a caller that runs during static initialisation still finds a
    // constructed string.
    static String a;
    return a;
}

// A size in bytes, not characters: 80 bytes hold 40 characters of two bytes.
constexpr uint32_t OWNER_BYTES = 80;

}  // namespace

String RouteSender::ownerName()
{
    plat::RegKey key = 0;
    if (plat::regOpenKey(plat::REG_ROOT_CURRENT_USER, u"ControlPanel\\Owner", plat::REG_ACCESS_READ, key) != 0)
        return String();
    MCHAR buffer[OWNER_BYTES / 2] = {};
    uint32_t type = 0, size = OWNER_BYTES;
    // size goes in as the room in the buffer and is read below as the bytes stored.
    int r = plat::regQueryValue(key, u"Name", &type, (uint8_t*)buffer, &size);
    // Closed before the result is looked at, so that both returns below leave no key open.
    plat::regCloseKey(key);
    if (r != 0 || type != plat::REG_TYPE_TEXT)
        return String();
    String name;
    // Ends at the first zero or after size / 2 characters, so a value stored without a terminator
    // is not read past its end: 10 bytes give at most 5 characters.
    for (int i = 0; i < (int)(size / 2) && buffer[i] != 0; i++)
        name += buffer[i];
    return name;
}

String RouteSender::routeMessage(const String& owner, const String& routeText, const String& from, const String& to,
                                 const String* contact, bool twoBreakFooter)
{
    // A single character counts as missing, just like an empty string.
    bool noTo = to.length() < 2, noOwner = owner.length() < 2;
    String text;
    if (noOwner) {
        text = u"Hi, the following route ";
        if (!noTo)
            text += String(u"from ") + from + u" to " + to + u" ";
        text += u"has been sent to you using Ostrel.\n";
    } else {
        // The contact's name is used only in this branch; without an owner the greeting stays
        // general even when contact is given.
        text = contact ? String(u"Hi ") + *contact + u", " : String(u"Hi, ");
        text += owner + u" has sent you the following route ";
        if (!noTo)
            text += String(u"from ") + from + u" to " + to + u" ";
        text += u"using Ostrel.\n";
    }
    text += u"\n";
    text += routeText;
    text += twoBreakFooter ? u"\n\nVisit us on " : u"\nVisit us on ";
    text += webAddress();
    // The end is found first because it bounds the search for the beginning; a text of white space
    // alone gives an empty string.
    int end = text.length();
    while (end > 0 && plat::isSpace(text.charAt(end - 1)))
        end--;
    int begin = 0;
    while (begin < end && plat::isSpace(text.charAt(begin)))
        begin++;
    return text.substring(begin, end);
}

String RouteSender::contactName(const plat::Contact& contact)
{
    // The last name is not checked in turn, so the result can be empty.
    const std::u16string& name = contact.firstName.size() < 2 ? contact.lastName : contact.firstName;
    return String(name.c_str());
}

void RouteSender::setWebAddress(const String& a)
{
    std::lock_guard<std::mutex> g(addressLock);
    address() = a;
}

String RouteSender::webAddress()
{
    // The copy returned is made while the lock is still held.
    std::lock_guard<std::mutex> g(addressLock);
    return address();
}
