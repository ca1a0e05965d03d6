// The phone's SMS and e-mail outbox: each message handed over is written as one file under
// <device root>/outbox/sms/ or <device root>/outbox/mail/ (attachments beside it); tests can make it refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

namespace plat {

// Results: 0 success, else this.
constexpr int OUTBOX_E_REFUSED = (int)0x80004005;
constexpr int OUTBOX_E_INVALID_ARG = (int)0x80070057;

// SMS provider open modes.
constexpr int SMS_MODE_SEND = 2;
// Address types of a recipient number.
constexpr int SMS_ADDRESS_UNKNOWN = 0;
constexpr int SMS_ADDRESS_INTERNATIONAL = 1;

typedef MUWORD SmsHandle;

struct SmsMessage {
    int addressType = SMS_ADDRESS_UNKNOWN;
    std::u16string number;
    std::u16string text;
    // Provider options: 2 asks for a status report.
    uint32_t messageOptions = 0;
    int messageClass = 1;
};

// Opens the text provider of the given name for a mode; OUTBOX_E_INVALID_ARG for no name or another mode than
// sending.
int smsOpen(const MCHAR* provider, int mode, SmsHandle& handle);
// Hands a message to the outbox: "<n>.txt" in outbox/sms/, which appears only whole (written as "<n>.part" first).
int smsSend(SmsHandle handle, const SmsMessage& message);
int smsClose(SmsHandle handle);

struct MailRecipient {
    // 1: to, 2: copy, 3: blind copy.
    int type = 1;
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

// The names of the phone's message stores in table order: the device description's "messageStores"
// (comma-separated), "SMS,E-mail" by default.
std::vector<std::u16string> messageStores();
// Submits a message from the drafts folder of a store: "<n>.txt" in outbox/mail/, each attachment beside it as
// "<n>.<k>.<file name>" (a file name that is no plain leaf becomes "attachment"); "<n>.txt" appears last and whole.
// OUTBOX_E_INVALID_ARG for an unknown store.
int mailSubmit(const std::u16string& store, const MailMessage& message);

// The outbox files hold a head of "Name: value" lines (values with "\\", line feeds and returns escaped as
// "\\\\", "\\n", "\\r"), an empty line and the text as UTF-8. SMS heads: Address-Type, To,
// Options, Class. Mail heads: Store, Flags, Status (hexadecimal), one "To" per recipient as
// "<type> <address type>:<address>", Subject, one "Attachment" per attachment as "<file> <status> <bytes> <name>".
class OutboxScript {
public:
    // While set, the provider cannot be opened.
    static void refuseSmsProvider(bool on);
    // While set, messages handed over are refused and not written.
    static void refuseSms(bool on);
    static void refuseMail(bool on);
    static void reset();
};

}  // namespace plat
