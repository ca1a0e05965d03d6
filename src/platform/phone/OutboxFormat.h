// The files of the phone's outbox: an SMS as a head of "Name: value" lines and its text, an e-mail as one MIME
// message (RFC 5322 and 2045) with its attachments inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

namespace plat {

// Address types of a recipient number.
constexpr int SMS_ADDRESS_UNKNOWN = 0;
constexpr int SMS_ADDRESS_INTERNATIONAL = 1;

struct SmsMessage {
    int addressType = SMS_ADDRESS_UNKNOWN;
    std::u16string number;
    std::u16string text;
    // Provider options: 2 asks for a status report.
    uint32_t messageOptions = 0;
    int messageClass = 1;
};

// Recipient kinds of a mail.
constexpr int MAIL_TO = 1;
constexpr int MAIL_CC = 2;
constexpr int MAIL_BCC = 3;

struct MailRecipient {
    int type = MAIL_TO;
    // Only "SMTP" is delivered.
    std::u16string addressType;
    std::u16string address;
};

struct MailAttachment {
    std::u16string fileName;
    uint32_t status = 0;
    std::vector<uint8_t> data;
};

struct MailMessage {
    uint32_t flags = 0;
    uint32_t status = 0;
    std::u16string subject;
    std::u16string body;
    std::vector<MailRecipient> recipients;
    std::vector<MailAttachment> attachments;
};

class OutboxFormat {
public:
    // The SMS file: the head lines "Address-Type", "To", "Options" and "Class" (values with "\\", line feeds and
    // returns escaped as "\\\\", "\\n", "\\r"), an empty line and the text as UTF-8.
    static std::string sms(const SmsMessage& message);

    // The mail file, lines ending in CRLF: "X-Message-Store", "X-Message-Flags", "X-Message-Status" (hexadecimal),
    // "MIME-Version", one "To", "Cc" and "Bcc" line each listing its recipients, "Subject" (as it stands when printable
    // ASCII, else RFC 2047 encoded words in UTF-8, folded), then the body as UTF-8 text in base64; with attachments a
    // multipart/mixed message whose later parts are the attachments in base64 under their file name ("attachment"
    // for a name that is no plain leaf), typed by their first bytes (GIF, JPEG, PNG, else octet stream), each with
    // its "X-Attachment-Status". False (out untouched) for a message the file cannot carry as it is: no recipient, a
    // recipient that is not of the SMTP type, empty, or holds a blank, a control character or one of ()<>,;:\" (the
    // list would say another thing), or a store name or subject with a control character.
    static bool mail(const std::u16string& store, const MailMessage& message, std::string& out);

    // Whether a character is a control character (C0, DEL, C1) or a line or paragraph separator.
    static bool isControl(char16_t c);
    // Whether an address can stand as one recipient in a mail's list.
    static bool plainAddress(const std::u16string& address);
};

}  // namespace plat
