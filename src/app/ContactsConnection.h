// The connection to the phone's contacts while a route is sent to a contact: log-on, the contact chooser and the
// chosen contact, and the log-off on every way out.
#pragma once

#include <cstdint>

#include "platform/phone/Contacts.h"

class ContactsConnection {
public:
    ContactsConnection() = default;
    // Closes what is still open.
    ~ContactsConnection();
    ContactsConnection(const ContactsConnection&) = delete;
    ContactsConnection& operator=(const ContactsConnection&) = delete;

    // Starts the component runtime for the thread and logs on to the contacts; false when the log-on fails.
    bool open();
    // Logs off and ends the component runtime's start-up; nothing when not open.
    void close();
    // Lets the user pick a contact that has property (plat::CONTACT_PROPERTY_...) in the chooser (owned by no window)
    // and reads it into contact; false when the chooser was cancelled or failed, or the contact could not be read.
    bool choose(uint32_t property, plat::Contact& contact);

private:
    bool opened = false;
    plat::ContactsSession session = 0;
};
