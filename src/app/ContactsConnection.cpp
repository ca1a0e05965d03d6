// The connection to the phone's contacts while a route is sent to a contact.
#include "app/ContactsConnection.h"

#include "platform/os/ComRuntime.h"

namespace {

// The chooser's record as the platform defines it: its size and the flags that ask for one contact with the
// required property.
constexpr uint32_t CHOOSER_RECORD_SIZE = 52;
constexpr uint32_t CHOOSER_FLAGS = 0x18;

}  // namespace

ContactsConnection::~ContactsConnection() { close(); }

bool ContactsConnection::open()
{
    if (opened)
        return true;
    plat::initializeCom();
    if (plat::contactsLogon(session) != 0) {
        plat::uninitializeCom();
        return false;
    }
    opened = true;
    return true;
}

void ContactsConnection::close()
{
    if (!opened)
        return;
    plat::contactsLogoff(session);
    plat::uninitializeCom();
    opened = false;
}

bool ContactsConnection::choose(uint32_t property, plat::Contact& contact)
{
    if (!opened)
        return false;
    plat::ContactChooserRequest request;
    request.size = CHOOSER_RECORD_SIZE;
    request.flags = CHOOSER_FLAGS;
    request.requiredProperties.push_back(property);
    return plat::chooseContact(request) == 0 && plat::contactsItem(session, request.chosen, contact) == 0;
}
