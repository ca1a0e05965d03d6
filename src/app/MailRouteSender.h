// Sends a route by e-mail to addresses the user typed, with or without the map image: the message is made in the
// drafts folder of a message store and submitted from there; every outcome is shown in a box.
#pragma once

#include <cstdint>

#include "mbase/String.h"
#include "platform/phone/Outbox.h"
#include "platform/ui/WindowSystem.h"

class MailRouteSender {
public:
    // Both answer 1: the outcome is shown, not returned. The image bytes stay the caller's.
    int sendToAddress(plat::WindowHandle window, String addresses, String routeText, String from, String to);
    int sendWithMapToAddress(plat::WindowHandle window, String addresses, String routeText, String from, String to,
                             const uint8_t* image, int imageBytes);

    // 1 when at least one message went out: into every store named "SMS". A list without an address sends none.
    int submitToSmsStore(const String& addresses, const String& body, const String& subject);
    // The same into every store, with the image attached as "map.gif".
    int submitToAllStores(const String& addresses, const String& body, const String& subject, const uint8_t* image,
                          int imageBytes);
    void composeMessage(plat::MailMessage& message, const String& subject, const String& body,
                        const String& addresses);
    // One "to" recipient of the SMTP type per address: addresses end at a space, ';' or the end; spaces before
    // one are skipped and empty ones dropped.
    void setRecipients(plat::MailMessage& message, const String& addresses);
    void attachImage(plat::MailMessage& message, const uint8_t* image, int imageBytes);

    // The owner's name followed by " has sent you routing information.", or "Routing information." without one.
    static String subject(const String& owner);

private:
    int send(plat::WindowHandle window, const String& addresses, const String& routeText, const String& from,
             const String& to, const uint8_t* image, int imageBytes, bool withMap);
};
