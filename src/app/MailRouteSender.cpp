// Sends a route by e-mail to addresses the user typed, with or without the map image: the message is made in the
// drafts folder of a message store and submitted from there; every outcome is shown in a box.
#include "app/MailRouteSender.h"

#include <string>

#include "app/RouteSender.h"
#include "platform/ui/SystemMessageBox.h"

namespace {

constexpr uint32_t FLAGS_UNSENT_FROM_ME = 0x28;
constexpr uint32_t STATUS_SMTP_RECIPIENTS = 0x20000;
constexpr int RECIPIENT_TO = 1;

std::u16string chars(const String& s) { return std::u16string(s.c_str(), (size_t)s.length()); }

}  // namespace

String MailRouteSender::subject(const String& owner)
{
    if (owner.length() >= 2)
        return owner + u" has sent you routing information.";
    return String(u"Routing information.");
}

int MailRouteSender::sendToAddress(plat::WindowHandle window, String addresses, String routeText, String from,
                                   String to)
{
    return send(window, addresses, routeText, from, to, nullptr, 0, false);
}

int MailRouteSender::sendWithMapToAddress(plat::WindowHandle window, String addresses, String routeText, String from,
                                          String to, const uint8_t* image, int imageBytes)
{
    return send(window, addresses, routeText, from, to, image, imageBytes, true);
}

int MailRouteSender::send(plat::WindowHandle window, const String& addresses, const String& routeText,
                          const String& from, const String& to, const uint8_t* image, int imageBytes, bool withMap)
{
    String owner = RouteSender::ownerName();
    String title = subject(owner);
    String body = RouteSender::routeMessage(owner, routeText, from, to);
    plat::setCursor(plat::loadSystemCursor(plat::CURSOR_WAIT));
    int sent = withMap ? submitToAllStores(addresses, body, title, image, imageBytes)
                       : submitToSmsStore(addresses, body, title);
    plat::setCursor(plat::loadSystemCursor(plat::CURSOR_APPSTARTING));
    if (sent == 0)
        plat::messageBox(window, u"Unable to send the E-Mail!\nHas your E-Mail account been setup?",
                         u" E-Mail Sending Error", plat::MBOX_OK | plat::MBOX_ICON_ERROR);
    else
        plat::messageBox(window, u"E-Mail has been sent.", u" Sending Route",
                         plat::MBOX_OK | plat::MBOX_ICON_INFORMATION);
    return 1;
}

int MailRouteSender::submitToSmsStore(const String& addresses, const String& body, const String& subject)
{
    int result = 0;
    for (const std::u16string& store : plat::messageStores()) {
        if (store != u"SMS")
            continue;
        plat::MailMessage message;
        composeMessage(message, subject, body, addresses);
        // A list without an address leaves nobody to deliver to: such a message is not sent at all.
        if (message.recipients.empty() || plat::mailSubmit(store, message) != 0)
            break;
        result = 1;
    }
    return result;
}

int MailRouteSender::submitToAllStores(const String& addresses, const String& body, const String& subject,
                                       const uint8_t* image, int imageBytes)
{
    int result = 0;
    for (const std::u16string& store : plat::messageStores()) {
        plat::MailMessage message;
        composeMessage(message, subject, body, addresses);
        if (message.recipients.empty())
            break;
        attachImage(message, image, imageBytes);
        if (plat::mailSubmit(store, message) != 0)
            break;
        result = 1;
    }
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
        if (end > at) {
            plat::MailRecipient r;
            r.type = RECIPIENT_TO;
            r.addressType = u"SMTP";
            r.address = chars(addresses.substring(at, end));
            message.recipients.push_back(r);
        }
        at = end + 1;
    }
}

void MailRouteSender::attachImage(plat::MailMessage& message, const uint8_t* image, int imageBytes)
{
    plat::MailAttachment a;
    a.fileName = u"map.gif";
    a.status = STATUS_SMTP_RECIPIENTS;
    if (image != nullptr && imageBytes > 0)
        a.data.assign(image, image + imageBytes);
    message.attachments.push_back(a);
}
