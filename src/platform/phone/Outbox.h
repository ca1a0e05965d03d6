// The phone's SMS and e-mail outbox: each message handed over is written as one file under <device root>/outbox/sms/
// ("<n>.txt") or <device root>/outbox/mail/ ("<n>.eml", attachments inside), in the forms of OutboxFormat; tests can
// make each step refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/phone/OutboxFormat.h"

namespace plat {

// Results: 0 success, else this.
constexpr int OUTBOX_E_REFUSED = (int)0x80004005;
constexpr int OUTBOX_E_INVALID_ARG = (int)0x80070057;

// SMS provider open modes.
constexpr int SMS_MODE_SEND = 2;

typedef MUWORD SmsHandle;

// Opens the text provider of the given name for a mode; OUTBOX_E_INVALID_ARG for no name or another mode than
// sending.
int smsOpen(const MCHAR* provider, int mode, SmsHandle& handle);
// Hands a message to the outbox: the next free "<n>.txt" in outbox/sms/, written whole for the user only.
int smsSend(SmsHandle handle, const SmsMessage& message);
int smsClose(SmsHandle handle);

// The messaging system, step by step: a session, its table of message stores, a store, its drafts folder, a new
// message in it, which is submitted. Every handle lives until its session logs off.
typedef MUWORD MailHandle;

// A row of the message-store table.
struct MailStoreRow {
    std::u16string displayName;
    std::u16string entryId;
};

// The names of the phone's message stores in table order: the device description's "messageStores"
// (comma-separated), "SMS,E-mail" by default.
std::vector<std::u16string> messageStores();
int mailLogon(MailHandle& session);
// Ends the session and every handle opened in it.
int mailLogoff(MailHandle session);
// The session's table of message stores, one row per store.
int mailStoreTable(MailHandle session, std::vector<MailStoreRow>& rows);
// Opens the store of a row's entry id; OUTBOX_E_INVALID_ARG for an unknown one.
int mailOpenStore(MailHandle session, const std::u16string& entryId, MailHandle& store);
// Opens the store's drafts folder for changes.
int mailOpenDrafts(MailHandle store, MailHandle& drafts);
// Creates a new message in a drafts folder.
int mailCreateMessage(MailHandle drafts, MailHandle& message);
// Gives the new message its content and submits it: the next free "<n>.eml" in outbox/mail/, written whole for the
// user only. OUTBOX_E_INVALID_ARG for a content the file cannot carry (OutboxFormat::mail); a message is submitted
// once.
int mailSubmit(MailHandle message, const MailMessage& content);

class OutboxScript {
public:
    // The steps of sending a mail.
    enum MailStep { LOGON, STORE_TABLE, OPEN_STORE, OPEN_DRAFTS, CREATE_MESSAGE, SUBMIT, MAIL_STEPS };

    // While set, the provider cannot be opened.
    static void refuseSmsProvider(bool on);
    // While set, messages handed over are refused and not written.
    static void refuseSms(bool on);
    static void refuseMail(bool on);
    // The call-th call of step from now (1: the next) fails, once.
    static void failMailStep(MailStep step, int call = 1);
    // Mail sessions not yet logged off.
    static int openMailSessions();
    // The cursor shown as each mail was submitted, in order.
    static std::vector<MUWORD> cursorsAtSubmit();
    static void reset();
};

}  // namespace plat
