// Sends a route as one text message to a contact the user picks or to a number the user typed, after checking the
// number and, for a long text, asking whether to go on; every outcome is shown in a box owned by the given window.
#include "app/SmsRouteSender.h"

#include <string>

#include "app/ContactsConnection.h"
#include "app/PhoneServices.h"
#include "app/RouteSender.h"
#include "platform/phone/Outbox.h"
#include "platform/ui/SystemMessageBox.h"

namespace {

constexpr int MAX_NUMBER = 256;
// The divisor for the estimate in messagesToAskAbout; the text itself is not split here.
constexpr int SMS_CHARS = 150;
const MCHAR* const PROVIDER = u"Microsoft Text SMS Protocol";
const MCHAR* const ERROR_TITLE = u" SMS Sending Error";

std::u16string chars(const String& s) { return std::u16string(s.c_str(), (size_t)s.length()); }

}  // namespace

String SmsRouteSender::cleanNumber(const String& number)
{
    String out;
    for (int i = 0; i < number.length(); i++) {
        MCHAR c = number.charAt(i);
        // Spaces, brackets and dashes fall away: "(555) 010-4477" becomes "5550104477", which has
        // the 10 characters that send accepts.
        if ((c >= u'0' && c <= u'9') || c == u'p' || c == u',' || c == u'+' || c == u'w')
            out += c;
    }
    return out;
}

int SmsRouteSender::messagesToAskAbout(int length)
{
    // Whole-number division: 299 characters give 1 and no question, 300 give 2 and the question
    // names 3, 450 give 3 and it names 4.
    return length / SMS_CHARS >= 2 ? length / SMS_CHARS + 1 : 0;
}

int SmsRouteSender::sendToContact(plat::WindowHandle window, String routeText, String from, String to)
{
    ContactsConnection contacts;
    plat::Contact contact;
    // The picker is shown only once the connection is open. Either failure returns without a
    // message box.
    if (!contacts.open() || !contacts.choose(plat::CONTACT_PROPERTY_MOBILE, contact))
        return 0;
    // Kept in a local because send gets a pointer to it, which must stay valid for the whole call.
    const String name = RouteSender::contactName(contact);
    return send(window, String(contact.mobile.c_str()), routeText, from, to, &name, &contacts);
}

int SmsRouteSender::sendToNumber(plat::WindowHandle window, String number, String routeText, String from, String to)
{
    // The first null leaves the greeting without a contact's name, the second means there is no
    // connection to close.
    return send(window, number, routeText, from, to, nullptr, nullptr);
}

int SmsRouteSender::send(plat::WindowHandle window, const String& number, const String& routeText, const String& from,
                         const String& to, const String* contact, ContactsConnection* contacts)
{
    String clean = cleanNumber(number);
    // A leading plus counts as a character: "+15550104477" has 12 and passes, "15550104477" has 11
    // and is refused.
    if (clean.length() != 10 && clean.length() != 12) {
        // Closed before the box, which holds this call up until the user answers.
        if (contacts)
            contacts->close();
        plat::messageBox(window, u"Invalid cell phone number!", ERROR_TITLE, plat::MBOX_OK | plat::MBOX_ICON_ERROR);
        return 0;
    }
    String text = RouteSender::routeMessage(RouteSender::ownerName(), routeText, from, to, contact);
    // Measured on the finished text, so the greeting and the footer count as well as the route.
    int count = messagesToAskAbout(text.length());
    if (count > 0) {
        String question = String(u"This route will send ") + count +
                          u" SMS messages. Normal SMS rates apply. Do you want to continue?";
        // Any answer other than Yes cancels, and nothing has been sent by then.
        if (plat::messageBox(window, question.c_str(), u" Send SMS", plat::MBOX_YESNO | plat::MBOX_ICON_WARNING) !=
            plat::MBOX_ID_YES)
            return 0;
    }
    sendSms(window, false, clean, text);
    return 1;
}

void SmsRouteSender::sendSms(plat::WindowHandle window, bool statusReport, String number, String text)
{
    PhoneServices::showWaitCursor();
    plat::SmsHandle handle = 0;
    if (plat::smsOpen(PROVIDER, plat::SMS_MODE_SEND, handle) != 0) {
        // The wait cursor is taken away before the box appears, here and after the send.
        PhoneServices::restoreCursor();
        plat::messageBox(window, u"Unable to send the SMS!", ERROR_TITLE, plat::MBOX_OK | plat::MBOX_ICON_ERROR);
        return;
    }
    plat::SmsMessage message;
    message.addressType = plat::SMS_ADDRESS_INTERNATIONAL;
    // Cuts a longer number to 256 characters. Numbers from send have 10 or 12, so this matters
    // only to direct callers of sendSms.
    message.number = chars(number).substr(0, MAX_NUMBER);
    message.text = chars(text);
    message.messageOptions = statusReport ? 2 : 0;
    message.messageClass = 1;
    int sent = plat::smsSend(handle, message);
    PhoneServices::restoreCursor();
    if (sent != 0)
        plat::messageBox(window, u"Unable to send the SMS!", ERROR_TITLE, plat::MBOX_OK | plat::MBOX_ICON_ERROR);
    else
        plat::messageBox(window, u"The route has been sent.", u" Sending Route",
                         plat::MBOX_OK | plat::MBOX_ICON_INFORMATION);
    PhoneServices::restoreCursor();
    // Reached whether the send worked or not; the early return above has no open handle to close.
    plat::smsClose(handle);
}
