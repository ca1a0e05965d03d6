// The files of the phone's outbox: an SMS as a head of "Name: value" lines and its text, an e-mail as one MIME
// message with its attachments inside.
#include "platform/phone/OutboxFormat.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/Base64.h"
#include "platform/text/Utf8.h"

namespace plat {

namespace {

// Base64 lines are 76 characters; an encoded word carries at most this many bytes (52 characters of base64, so that
// a folded subject line stays within 78 characters).
constexpr size_t BASE64_LINE = 76;
constexpr size_t WORD_BYTES = 39;
// Both boundaries stand only between base64 lines, which can hold neither "-" nor "_".
const char* const BOUNDARY = "=_ostrel_mixed";

std::string utf8(const std::u16string& s) { return toUtf8(s.data(), s.size()); }

std::string escaped(const std::string& value)
{
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string hex(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "0x%x", v);
    return b;
}

// The bytes in base64 lines, each ended by CRLF.
std::string base64Lines(const uint8_t* data, size_t size)
{
    const std::string all = base64(data, size);
    std::string out;
    for (size_t at = 0; at < all.size(); at += BASE64_LINE)
        out += all.substr(at, BASE64_LINE) + "\r\n";
    return out;
}

bool printableAscii(const std::u16string& text)
{
    for (char16_t c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

// The subject's header value: as it stands when it is printable ASCII that fits a line and holds nothing a reader
// would decode ("=?"), else encoded words of whole UTF-8 sequences, one a line.
std::string subjectValue(const std::u16string& subject)
{
    if (printableAscii(subject) && subject.size() <= 68 && subject.find(u"=?") == std::u16string::npos)
        return utf8(subject);
    const std::string bytes = utf8(subject);
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = at + WORD_BYTES < bytes.size() ? at + WORD_BYTES : bytes.size();
        // Never between the bytes of one character.
        while (end < bytes.size() && end > at && (static_cast<uint8_t>(bytes[end]) & 0xC0) == 0x80)
            end--;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + base64(reinterpret_cast<const uint8_t*>(bytes.data()) + at, end - at) + "?=";
        at = end;
    }
    return out;
}

const char* contentType(const std::vector<uint8_t>& data)
{
    auto starts = [&](const char* magic, size_t n) {
        return data.size() >= n && std::equal(magic, magic + n, data.begin(), [](char a, uint8_t b) {
                   return static_cast<uint8_t>(a) == b;
               });
    };
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "image/gif";
    if (starts("\xFF\xD8\xFF", 3))
        return "image/jpeg";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "image/png";
    return "application/octet-stream";
}

// Letters, digits, "_", "-", "."; no leading ".".
bool isLeaf(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.size() > 100)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

bool hasControl(const std::u16string& text)
{
    for (char16_t c : text)
        if (OutboxFormat::isControl(c))
            return true;
    return false;
}

}  // namespace

bool OutboxFormat::isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool OutboxFormat::plainAddress(const std::u16string& address)
{
    if (address.empty())
        return false;
    for (char16_t c : address)
        if (isControl(c) || c == u' ' || std::u16string(u"()<>,;:\\\"").find(c) != std::u16string::npos)
            return false;
    // An unpaired surrogate has no UTF-8 form.
    return fromUtf8(utf8(address).c_str()) == address;
}

std::string OutboxFormat::sms(const SmsMessage& message)
{
    std::string text = "Address-Type: " + std::to_string(message.addressType) + "\n";
    text += "To: " + escaped(utf8(message.number)) + "\n";
    text += "Options: " + std::to_string(message.messageOptions) + "\n";
    text += "Class: " + std::to_string(message.messageClass) + "\n\n";
    return text + utf8(message.text);
}

bool OutboxFormat::mail(const std::u16string& store, const MailMessage& message, std::string& out)
{
    if (message.recipients.empty() || hasControl(store) || hasControl(message.subject))
        return false;
    std::string lists[3];
    for (const MailRecipient& r : message.recipients) {
        if (r.addressType != u"SMTP" || r.type < MAIL_TO || r.type > MAIL_BCC || !plainAddress(r.address))
            return false;
        std::string& list = lists[r.type - MAIL_TO];
        list += (list.empty() ? "" : ",\r\n ") + utf8(r.address);
    }
    std::string text = "X-Message-Store: " + utf8(store) + "\r\n";
    text += "X-Message-Flags: " + hex(message.flags) + "\r\n";
    text += "X-Message-Status: " + hex(message.status) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    const char* const names[3] = {"To", "Cc", "Bcc"};
    for (int k = 0; k < 3; k++)
        if (!lists[k].empty())
            text += std::string(names[k]) + ": " + lists[k] + "\r\n";
    text += "Subject: " + subjectValue(message.subject) + "\r\n";
    const std::string body = utf8(message.body);
    const std::string bodyPart = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                 base64Lines(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (message.attachments.empty()) {
        out = text + bodyPart;
        return true;
    }
    const std::string separator = std::string("--") + BOUNDARY + "\r\n";
    text += std::string("Content-Type: multipart/mixed; boundary=\"") + BOUNDARY + "\"\r\n\r\n";
    text += separator + bodyPart;
    for (const MailAttachment& a : message.attachments) {
        const std::string name = utf8(a.fileName);
        const std::string file = isLeaf(name) ? name : "attachment";
        text += separator;
        text += std::string("Content-Type: ") + contentType(a.data) + "; name=\"" + file + "\"\r\n";
        text += "Content-Disposition: attachment; filename=\"" + file + "\"\r\n";
        text += "Content-Transfer-Encoding: base64\r\n";
        text += "X-Attachment-Status: " + hex(a.status) + "\r\n\r\n";
        text += base64Lines(a.data.data(), a.data.size());
    }
    out = text + "--" + BOUNDARY + "--\r\n";
    return true;
}

}  // namespace plat
