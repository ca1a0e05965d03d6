// The phone's contacts: the store in <device root>/contacts.csv (ContactsFile's format), the sessions of the contacts
// application that read it, and the system's contact chooser, which tests and input scripts answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/phone/ContactsFile.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

// Results: 0 success, else one of these.
constexpr int CONTACTS_E_FAILED = (int)0x80004005;
constexpr int CONTACTS_E_CANCELLED = (int)0x80004004;
constexpr int CONTACTS_E_INVALID_ARG = (int)0x80070057;
constexpr int CONTACTS_E_NOT_FOUND = (int)0x80070490;

// The properties a chooser can ask the chosen contact to have: its e-mail addresses, its mobile number.
constexpr uint32_t CONTACT_PROPERTY_EMAIL = 0x1801001F;
constexpr uint32_t CONTACT_PROPERTY_MOBILE = 0x1802001F;

// A contact's id: its place among the contacts the store reads (from 1). 0 is none.
typedef uint32_t ContactId;
typedef MUWORD ContactsSession;

// Logs on to the contacts application: the store is read (a missing file is an empty store; damaged lines are skipped
// and written to the debug output by number and reason).
int contactsLogon(ContactsSession& session);
int contactsLogoff(ContactsSession session);
// The contact of id as the session read it; CONTACTS_E_NOT_FOUND for an id it does not have.
int contactsItem(ContactsSession session, ContactId id, Contact& contact);

// The request of the contact chooser.
struct ContactChooserRequest {
    uint32_t size = 0;
    WindowHandle owner = 0;
    uint32_t flags = 0;
    // The properties the chosen contact must have (CONTACT_PROPERTY_...).
    std::vector<uint32_t> requiredProperties;
    // Out: the chosen contact.
    ContactId chosen = 0;
};

// Shows the chooser over the store: 0 with the chosen contact's id, CONTACTS_E_CANCELLED when none was chosen. The
// answer is the one scripted next; without one, the first contact that has every required property (none: cancelled).
int chooseContact(ContactChooserRequest& request);

// Writes the store whole (a file of the user only, replacing the old one in one step); false when a contact cannot
// be written (see ContactsFile::format) or the file cannot.
bool saveContacts(const std::vector<Contact>& contacts);
// The store's host path.
std::string contactsPath();

class ContactsScript {
public:
    // The chooser's answer after the ones already queued: the contact of id, 0 for a cancelled chooser. An id the
    // store does not have cancels too.
    static void answerNext(ContactId id);
    // While set, log-ons fail.
    static void refuseLogon(bool on);
    // Sessions logged on and not yet off (tests check that nothing is left open).
    static int openSessions();
    // The chooser requests shown so far, in order.
    static std::vector<ContactChooserRequest> requests();
    // No answers or refusals queued, the requests forgotten; open sessions stay counted.
    static void reset();
};

}  // namespace plat
