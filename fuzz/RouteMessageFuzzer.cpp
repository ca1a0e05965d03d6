// fuzz-libs: app mbase platform
// Fuzz target: the route messages composed from arbitrary recipients, owner names, route texts and map pictures (the
// input's parts between zero bytes). Every SMS file keeps its four head lines; every mail file that is written has
// only CRLF lines, a head of whole "Name: value" lines and folds, no empty recipient and the picture whole inside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MailRouteSender.h"
#include "app/RouteSender.h"
#include "mbase/String.h"
#include "platform/phone/OutboxFormat.h"
#include "platform/text/Utf8.h"

namespace {

String text(const std::string& bytes)
{
    String out;
    for (char16_t c : plat::fromUtf8(bytes.data(), bytes.size()))
        out.append(c);
    return out;
}

std::u16string chars(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

std::string decodeBase64(const std::string& lines)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : lines) {
        int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (v < 0)
            continue;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

void checkSms(const std::u16string& number, const std::u16string& body)
{
    plat::SmsMessage sms;
    sms.addressType = plat::SMS_ADDRESS_INTERNATIONAL;
    sms.number = number;
    sms.text = body;
    const std::string file = plat::OutboxFormat::sms(sms);
    const char* const heads[] = {"Address-Type: ", "To: ", "Options: ", "Class: "};
    size_t at = 0;
    for (const char* head : heads) {
        const size_t end = file.find('\n', at);
        if (end == std::string::npos || file.compare(at, std::string(head).size(), head) != 0 ||
            file.find('\r', at) < end)
            std::abort();
        at = end + 1;
    }
    if (file.compare(at, 1, "\n") != 0)
        std::abort();
}

void checkMail(const plat::MailMessage& message, const std::string& image)
{
    std::string file;
    if (!plat::OutboxFormat::mail(u"SMS", message, file)) {
        // Only a message the file cannot carry is refused.
        bool plain = !message.recipients.empty();
        for (const plat::MailRecipient& r : message.recipients)
            plain = plain && plat::OutboxFormat::plainAddress(r.address);
        if (plain)
            std::abort();
        return;
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find("\r\n", at);
        if (end == std::string::npos)
            std::abort();
        lines.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    // The head, its folded lines joined to the line they continue.
    std::vector<std::string> head;
    for (size_t k = 0; k < lines.size() && !lines[k].empty(); k++) {
        const std::string& line = lines[k];
        if (line.size() > 998)
            std::abort();
        if (line[0] == ' ' && !head.empty()) {
            head.back() += line;
            continue;
        }
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || colon == 0)
            std::abort();
        for (size_t i = 0; i < colon; i++)
            if (line[i] <= ' ' || line[i] > '~')
                std::abort();
        head.push_back(line);
    }
    for (const std::string& field : head) {
        if (field.compare(0, 4, "To: ") != 0)
            continue;
        // No empty recipient in the list.
        for (size_t at = 4;;) {
            const size_t comma = field.find(',', at);
            const std::string one = field.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (one.find_first_not_of(' ') == std::string::npos)
                std::abort();
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
    }
    // The attachment: the base64 lines after the last part head, up to the closing boundary.
    const size_t status = file.rfind("X-Attachment-Status: ");
    const size_t start = status == std::string::npos ? std::string::npos : file.find("\r\n\r\n", status);
    const size_t end = file.rfind("--=_ostrel_mixed--\r\n");
    if (start == std::string::npos || end == std::string::npos || end < start)
        std::abort();
    if (decodeBase64(file.substr(start + 4, end - start - 4)) != image)
        std::abort();
}

std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0 && out.size() < count)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    out.resize(count);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    // recipients, owner, contact name, route text, destination, picture
    const std::vector<std::string> p = parts(data, size, 6);
    const String owner = text(p[1]), contact = text(p[2]);
    const String body = RouteSender::routeMessage(owner, text(p[3]), String(u"Start"), text(p[4]),
                                                  p[2].empty() ? nullptr : &contact, true);
    checkSms(chars(text(p[0])), chars(body));

    MailRouteSender sender;
    plat::MailMessage message;
    sender.composeMessage(message, MailRouteSender::subject(owner), body, text(p[0]));
    for (const plat::MailRecipient& r : message.recipients)
        if (r.address.empty())
            std::abort();
    sender.attachImage(message, reinterpret_cast<const uint8_t*>(p[5].data()), static_cast<int>(p[5].size()));
    checkMail(message, p[5]);
    return 0;
}
