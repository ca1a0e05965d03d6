// Sends a route by e-mail to a contact the user picks or to addresses the user typed, with or without the map image:
// the message is made in the drafts folder of a message store and submitted from there; every outcome is shown in a
// box.
#pragma once

#include <cstdint>

#include "mbase/String.h"
#include "platform/phone/ContactsFile.h"
#include "platform/phone/Outbox.h"
#include "platform/ui/WindowSystem.h"

class MailRouteSender {
public:
    // To the first usable address of a contact the user picks, greeted by name. 1 after a sending attempt, whatever
    // its outcome (shown); 0 when no contact was chosen or read, or it has no address. The image bytes stay the
    // caller's. The contacts connection is closed on every way out.
    int sendToContact(plat::WindowHandle window, String routeText, String from, String to);
    // The same with the image attached as "map.gif" and the footer after an empty line.
    int sendWithMapToContact(plat::WindowHandle window, String routeText, String from, String to,
                             const uint8_t* image, int imageBytes);
    // Both answer 1: the outcome is shown, not returned. The image bytes stay the caller's.
    int sendToAddress(plat::WindowHandle window, String addresses, String routeText, String from, String to);
    int sendWithMapToAddress(plat::WindowHandle window, String addresses, String routeText, String from, String to,
                             const uint8_t* image, int imageBytes);

    // 1 when at least one message went out: into every store named "SMS", the walk ending at the first step that
    // fails. A list without an address sends none.
    int submitToSmsStore(const String& addresses, const String& body, const String& subject);
    // The same into every store, with the image attached as "map.gif".
    int submitToAllStores(const String& addresses, const String& body, const String& subject, const uint8_t* image,
                          int imageBytes);
    void composeMessage(plat::MailMessage& message, const String& subject, const String& body,
                        const String& addresses);
    // One "to" recipient of the SMTP type per address: addresses end at a space, ';' or the end; spaces before
    // one are skipped and empty ones dropped. An address with a control character is refused (logged, left out).
    void setRecipients(plat::MailMessage& message, const String& addresses);
    void attachImage(plat::MailMessage& message, const uint8_t* image, int imageBytes);

    // The owner's name followed by " has sent you routing information.", or "Routing information." without one;
    // control characters of the name become blanks.
    static String subject(const String& owner);
    // The address a contact is sent to: the first of its three with more than 2 characters; empty when none is.
    static String contactAddress(const plat::Contact& contact);

private:
    int sendToContact(plat::WindowHandle window, const String& routeText, const String& from, const String& to,
                      const uint8_t* image, int imageBytes, bool withMap);
    int submit(const String& addresses, const String& body, const String& subject, const uint8_t* image,
               int imageBytes, bool everyStore);
    // Submits under the wait cursor and shows the outcome.
    void send(plat::WindowHandle window, const String& addresses, const String& subject, const String& body,
              const uint8_t* image, int imageBytes, bool withMap);
};
