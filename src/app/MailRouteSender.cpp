// Sends a route by e-mail to a contact the user picks or to addresses the user typed, with or without the map image:
// the message is made in the drafts folder of a message store and submitted from there; every outcome is shown in a
// box.
#include "app/MailRouteSender.h"

#include <string>
#include <vector>

#include "app/ContactsConnection.h"
#include "app/PhoneServices.h"
#include "app/RouteSender.h"
#include "mbase/Log.h"
#include "platform/phone/OutboxFormat.h"
#include "platform/ui/SystemMessageBox.h"

namespace {

// The public send methods gather the owner's name, the subject and the body, then go through send,
// which alone handles the wait cursor and the outcome box. Below it, both submit variants share
// one walk over the message stores: a message is created in a store's drafts, filled by
// composeMessage and handed to mailSubmit. The walk answers 1 once a store has accepted a message,
// and send turns that number into one of its two boxes. The class keeps no state between calls.
constexpr int LOG_ERROR = 4;
constexpr uint32_t FLAGS_UNSENT_FROM_ME = 0x28;
constexpr uint32_t STATUS_SMTP_RECIPIENTS = 0x20000;

// Built with the length, so a zero character inside the text does not cut the copy short.
std::u16string chars(const String& s) { return std::u16string(s.c_str(), (size_t)s.length()); }

bool hasControl(const String& s)
{
    for (int i = 0; i < s.length(); i++)
        if (plat::OutboxFormat::isControl(s.charAt(i)))
            return true;
    return false;
}

}  // namespace

String MailRouteSender::subject(const String& owner)
{
    // A one-character name counts as none: "J" gives the general line, "Jo" gives "Jo has sent you
    // routing information."
    if (owner.length() < 2)
        return String(u"Routing information.");
    String name;
    // The subject becomes a header line of the message, so a line break in the name must not reach
    // it. Each control character is replaced by one blank, which leaves the other characters where
    // they were.
    for (int i = 0; i < owner.length(); i++)
        name.append(plat::OutboxFormat::isControl(owner.charAt(i)) ? u' ' : owner.charAt(i));
    return name + u" has sent you routing information.";
}

String MailRouteSender::contactAddress(const plat::Contact& contact)
{
    // Length is the only test here: "ab" is passed over and "a@b" is taken. When several entries
    // qualify, their order in the contact decides.
    for (const std::u16string& address : contact.email)
        if (address.size() > 2)
            return String(address.c_str());
    return String();
}

int MailRouteSender::sendToContact(plat::WindowHandle window, String routeText, String from, String to)
{
    return sendToContact(window, routeText, from, to, nullptr, 0, false);
}

int MailRouteSender::sendWithMapToContact(plat::WindowHandle window, String routeText, String from, String to,
                                          const uint8_t* image, int imageBytes)
{
    return sendToContact(window, routeText, from, to, image, imageBytes, true);
}

int MailRouteSender::sendToContact(plat::WindowHandle window, const String& routeText, const String& from,
                                   const String& to, const uint8_t* image, int imageBytes, bool withMap)
{
    ContactsConnection contacts;
    plat::Contact contact;
    // choose runs only after open has succeeded. Either failure returns 0 before the wait cursor
    // or a box is shown, so the caller has to treat 0 as "nothing was attempted".
    if (!contacts.open() || !contacts.choose(plat::CONTACT_PROPERTY_EMAIL, contact))
        return 0;
    // Only a contact whose three entries are all empty stops here. One whose sole entry is "ab"
    // goes on, contactAddress answers an empty string for it, and the message gets no recipient.
    if (contact.email[0].empty() && contact.email[1].empty() && contact.email[2].empty())
        return 0;
    const String name = RouteSender::contactName(contact);
    const String owner = RouteSender::ownerName();
    const String body = RouteSender::routeMessage(owner, routeText, from, to, &name, withMap);
    send(window, contactAddress(contact), subject(owner), body, image, imageBytes, withMap);
    return 1;
}

int MailRouteSender::sendToAddress(plat::WindowHandle window, String addresses, String routeText, String from,
                                   String to)
{
    const String owner = RouteSender::ownerName();
    send(window, addresses, subject(owner), RouteSender::routeMessage(owner, routeText, from, to), nullptr, 0, false);
    return 1;
}

int MailRouteSender::sendWithMapToAddress(plat::WindowHandle window, String addresses, String routeText, String from,
                                          String to, const uint8_t* image, int imageBytes)
{
    const String owner = RouteSender::ownerName();
    send(window, addresses, subject(owner), RouteSender::routeMessage(owner, routeText, from, to), image, imageBytes,
         true);
    return 1;
}

void MailRouteSender::send(plat::WindowHandle window, const String& addresses, const String& subject,
                           const String& body, const uint8_t* image, int imageBytes, bool withMap)
{
    PhoneServices::showWaitCursor();
    // withMap decides two things at once: whether the image is attached, and which stores are
    // used. With the map every store gets a message, without it only the stores named "SMS" do.
    const int sent = withMap ? submitToAllStores(addresses, body, subject, image, imageBytes)
                             : submitToSmsStore(addresses, body, subject);
    // Restored before either box opens, so the user does not answer it under the wait cursor.
    PhoneServices::restoreCursor();
    if (sent == 0)
        plat::messageBox(window, u"Unable to send the E-Mail!\nHas your E-Mail account been setup?",
                         u" E-Mail Sending Error", plat::MBOX_OK | plat::MBOX_ICON_ERROR);
    else
        plat::messageBox(window, u"E-Mail has been sent.", u" Sending Route",
                         plat::MBOX_OK | plat::MBOX_ICON_INFORMATION);
}

int MailRouteSender::submitToSmsStore(const String& addresses, const String& body, const String& subject)
{
    return submit(addresses, body, subject, nullptr, 0, false);
}

int MailRouteSender::submitToAllStores(const String& addresses, const String& body, const String& subject,
                                       const uint8_t* image, int imageBytes)
{
    return submit(addresses, body, subject, image, imageBytes, true);
}

int MailRouteSender::submit(const String& addresses, const String& body, const String& subject, const uint8_t* image,
                            int imageBytes, bool everyStore)
{
    plat::MailHandle session = 0;
    // Without a session there is nothing to log off, so this is the one return that bypasses
    // mailLogoff.
    if (plat::mailLogon(session) != 0)
        return 0;
    int result = 0;
    std::vector<plat::MailStoreRow> rows;
    if (plat::mailStoreTable(session, rows) == 0) {
        for (const plat::MailStoreRow& row : rows) {
            if (!everyStore && row.displayName != u"SMS")
                continue;
            plat::MailHandle store = 0, drafts = 0, created = 0;
            // Each call needs the handle the one before it filled in, so the chain stops at the
            // first failure. The break ends the whole walk but keeps result: with three stores of
            // which the second cannot be opened, the first has its message, the third is not
            // tried, and the answer is still 1.
            if (plat::mailOpenStore(session, row.entryId, store) != 0 || plat::mailOpenDrafts(store, drafts) != 0 ||
                plat::mailCreateMessage(drafts, created) != 0)
                break;
            // Made anew for each store, because recipients and attachments are appended. A message
            // reused across stores would carry every address twice in the second one.
            plat::MailMessage message;
            composeMessage(message, subject, body, addresses);
            if (everyStore)
                attachImage(message, image, imageBytes);
            if (plat::mailSubmit(created, message) != 0)
                break;
            result = 1;
        }
    }
    // Each break above lands here, so the session is closed after a failed step as well as after a
    // full walk.
    plat::mailLogoff(session);
    return result;
}

void MailRouteSender::composeMessage(plat::MailMessage& message, const String& subject, const String& body,
                                     const String& addresses)
{
    setRecipients(message, addresses);
    message.flags = FLAGS_UNSENT_FROM_ME;
    message.status = STATUS_SMTP_RECIPIENTS;
    message.subject = chars(subject);
    message.body = chars(body);
}

void MailRouteSender::setRecipients(plat::MailMessage& message, const String& addresses)
{
    int at = 0, n = addresses.length();
    while (at < n) {
        while (at < n && addresses.charAt(at) == u' ')
            at++;
        int end = at;
        while (end < n && addresses.charAt(end) != u' ' && addresses.charAt(end) != u';')
            end++;
        const String address = addresses.substring(at, end);
        // Steps over the separator even when the address is empty. Without it a ";" would be found
        // again on every pass and the loop would not end.
        at = end + 1;
        if (address.length() == 0)
            continue;
        // A line break in an address would start another header line of the message.
        if (hasControl(address)) {
            Log::getLog()->log(String(u"MailRouteSender: a recipient with a control character is refused"),
                               LOG_ERROR);
            continue;
        }
        plat::MailRecipient r;
        r.type = plat::MAIL_TO;
        r.addressType = u"SMTP";
        r.address = chars(address);
        message.recipients.push_back(r);
    }
}

void MailRouteSender::attachImage(plat::MailMessage& message, const uint8_t* image, int imageBytes)
{
    plat::MailAttachment a;
    a.fileName = u"map.gif";
    a.status = STATUS_SMTP_RECIPIENTS;
    // With no image or no bytes the attachment is still added, with empty data. Otherwise the
    // bytes are copied, so the message does not depend on the caller's buffer afterwards.
    if (image != nullptr && imageBytes > 0)
        a.data.assign(image, image + imageBytes);
    message.attachments.push_back(a);
}
