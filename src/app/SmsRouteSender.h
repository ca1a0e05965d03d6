// Sends a route as one text message to a contact the user picks or to a number the user typed, after checking the
// number and, for a long text, asking whether to go on; every outcome is shown in a box owned by the given window.
#pragma once

#include "mbase/String.h"
#include "platform/ui/WindowSystem.h"

class ContactsConnection;

class SmsRouteSender {
public:
    // The contact's mobile number, the contact greeted by name. 1 when the message was handed to sendSms; 0 when no
    // contact was chosen or read, for an unusable number or a No to the question about the message count. The
    // contacts connection is closed on every way out.
    int sendToContact(plat::WindowHandle window, String routeText, String from, String to);
    // 1 when the message was handed to sendSms (whatever became of it); 0 for an unusable number or a No to the
    // question about the message count.
    int sendToNumber(plat::WindowHandle window, String number, String routeText, String from, String to);
    // Sends one message through the phone's text provider, by its default service centre, and shows the result.
    void sendSms(plat::WindowHandle window, bool statusReport, String number, String text);

    // The number with only its digits and 'p', ',', '+', 'w' kept; usable when that is 10 or 12 characters.
    static String cleanNumber(const String& number);
    // The count question for a text of length characters: 0 when it goes out without asking, else the number of
    // messages the question names.
    static int messagesToAskAbout(int length);

private:
    // The number check, the text (greeting contact by name when given), the count question and sendSms; contacts
    // (when given) is closed before the refusal of a number and after the rest.
    int send(plat::WindowHandle window, const String& number, const String& routeText, const String& from,
             const String& to, const String* contact, ContactsConnection* contacts);
};
