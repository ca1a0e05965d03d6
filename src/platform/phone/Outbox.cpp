// The phone's SMS and e-mail outbox: each message handed over is written as one file under <device root>/outbox/sms/
// or <device root>/outbox/mail/; tests can make each step refuse.
#include "platform/phone/Outbox.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include "platform/fs/DeviceDescription.h"
#include "platform/fs/DevicePath.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Utf8.h"
#include "platform/ui/SystemMessageBox.h"

namespace plat {

namespace {

// A mail handle's kind, the session it belongs to and, for a store, its folder and message, the store's name.
struct MailObject {
    enum Kind { SESSION, STORE, DRAFTS, MESSAGE } kind = SESSION;
    MailHandle session = 0;
    std::u16string store;
    bool submitted = false;
};

struct State {
    std::mutex lock;
    std::set<SmsHandle> open;
    SmsHandle lastHandle = 0;
    bool refuseProvider = false;
    bool refuseSms = false;
    bool refuseMail = false;
    std::map<MailHandle, MailObject> mail;
    MailHandle lastMail = 0;
    // Per step, the calls from now that fail (counted down).
    std::multiset<int> failing[OutboxScript::MAIL_STEPS];
    std::vector<MUWORD> submitCursors;
};

State& state()
{
    static State s;
    return s;
}

// Never more files than this in one outbox folder: the search for a free number stays bounded.
constexpr int MAX_FILES = 1000000;

// Whether this call of step fails; counts the calls of the failures set. Under the lock.
bool stepFails(State& s, OutboxScript::MailStep step)
{
    std::multiset<int> later;
    bool fails = false;
    for (int call : s.failing[step]) {
        if (call == 1)
            fails = true;
        else
            later.insert(call - 1);
    }
    s.failing[step].swap(later);
    return fails;
}

// The outbox folder of a kind (device path, ending in a backslash), made when missing.
bool outboxFolder(const char16_t* kind, std::u16string& folder)
{
    folder = std::u16string(u"\\outbox\\") + kind + u"\\";
    const int outbox = createDirectory(u"\\outbox");
    const int made = createDirectory(folder.substr(0, folder.size() - 1).c_str());
    return (outbox == 0 || outbox == FS_ERROR_ALREADY_EXISTS) && (made == 0 || made == FS_ERROR_ALREADY_EXISTS);
}

// Writes bytes whole as the first free "<n><ending>" of the folder; false when none is free or the write fails.
bool writeNumbered(const char16_t* kind, const char16_t* ending, const std::string& bytes)
{
    std::u16string folder;
    if (!outboxFolder(kind, folder))
        return false;
    for (int n = 1; n <= MAX_FILES; n++) {
        const std::u16string name = folder + fromUtf8(std::to_string(n).c_str()) + ending;
        struct stat st;
        if (lstat(hostPath(name.c_str()).c_str(), &st) == 0)
            continue;
        return errno == ENOENT && writeFileWhole(name.c_str(), bytes) == 0;
    }
    return false;
}

// A new mail handle of kind under session. Under the lock.
MailHandle newMailHandle(State& s, MailObject::Kind kind, MailHandle session, const std::u16string& store)
{
    const MailHandle h = ++s.lastMail;
    MailObject& o = s.mail[h];
    o.kind = kind;
    o.session = session;
    o.store = store;
    return h;
}

// The object of a handle of kind, or null. Under the lock.
MailObject* mailObject(State& s, MailHandle h, MailObject::Kind kind)
{
    auto found = s.mail.find(h);
    return found != s.mail.end() && found->second.kind == kind ? &found->second : nullptr;
}

// Opens an object of kind inside the one of parent, which must be of parentKind, by step: the drafts folder of a
// store, a new message in a drafts folder.
int openInside(MailHandle parent, MailObject::Kind parentKind, OutboxScript::MailStep step, MailObject::Kind kind,
               MailHandle& opened)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const MailObject* o = mailObject(s, parent, parentKind);
    if (!o)
        return OUTBOX_E_INVALID_ARG;
    if (stepFails(s, step))
        return OUTBOX_E_REFUSED;
    const MailObject copy = *o;
    opened = newMailHandle(s, kind, copy.session, copy.store);
    return 0;
}

}  // namespace

int smsOpen(const MCHAR* provider, int mode, SmsHandle& handle)
{
    if (provider == nullptr || provider[0] == 0 || mode != SMS_MODE_SEND)
        return OUTBOX_E_INVALID_ARG;
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.refuseProvider)
        return OUTBOX_E_REFUSED;
    handle = ++s.lastHandle;
    s.open.insert(handle);
    return 0;
}

int smsSend(SmsHandle handle, const SmsMessage& message)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.open.count(handle) == 0)
        return OUTBOX_E_INVALID_ARG;
    if (s.refuseSms)
        return OUTBOX_E_REFUSED;
    return writeNumbered(u"sms", u".txt", OutboxFormat::sms(message)) ? 0 : OUTBOX_E_REFUSED;
}

int smsClose(SmsHandle handle)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.open.erase(handle) == 1 ? 0 : OUTBOX_E_INVALID_ARG;
}

std::vector<std::u16string> messageStores()
{
    std::string list = deviceDescriptionValue("messageStores", "SMS,E-mail");
    std::vector<std::u16string> stores;
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        std::string name = list.substr(at, comma - at);
        size_t b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
        if (b != std::string::npos)
            stores.push_back(fromUtf8(name.substr(b, e - b + 1).c_str()));
        at = comma + 1;
    }
    return stores;
}

int mailLogon(MailHandle& session)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (stepFails(s, OutboxScript::LOGON))
        return OUTBOX_E_REFUSED;
    session = newMailHandle(s, MailObject::SESSION, 0, u"");
    s.mail[session].session = session;
    return 0;
}

int mailLogoff(MailHandle session)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!mailObject(s, session, MailObject::SESSION))
        return OUTBOX_E_INVALID_ARG;
    for (auto it = s.mail.begin(); it != s.mail.end();)
        it = it->second.session == session ? s.mail.erase(it) : std::next(it);
    return 0;
}

int mailStoreTable(MailHandle session, std::vector<MailStoreRow>& rows)
{
    const std::vector<std::u16string> stores = messageStores();
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!mailObject(s, session, MailObject::SESSION))
        return OUTBOX_E_INVALID_ARG;
    if (stepFails(s, OutboxScript::STORE_TABLE))
        return OUTBOX_E_REFUSED;
    rows.clear();
    for (const std::u16string& name : stores)
        rows.push_back({name, u"store:" + name});
    return 0;
}

int mailOpenStore(MailHandle session, const std::u16string& entryId, MailHandle& store)
{
    const std::vector<std::u16string> stores = messageStores();
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    bool known = false;
    for (const std::u16string& name : stores)
        known = known || entryId == u"store:" + name;
    if (!mailObject(s, session, MailObject::SESSION) || !known)
        return OUTBOX_E_INVALID_ARG;
    if (stepFails(s, OutboxScript::OPEN_STORE))
        return OUTBOX_E_REFUSED;
    store = newMailHandle(s, MailObject::STORE, session, entryId.substr(6));
    return 0;
}

int mailOpenDrafts(MailHandle store, MailHandle& drafts)
{
    return openInside(store, MailObject::STORE, OutboxScript::OPEN_DRAFTS, MailObject::DRAFTS, drafts);
}

int mailCreateMessage(MailHandle drafts, MailHandle& message)
{
    return openInside(drafts, MailObject::DRAFTS, OutboxScript::CREATE_MESSAGE, MailObject::MESSAGE, message);
}

int mailSubmit(MailHandle message, const MailMessage& content)
{
    const MUWORD cursor = currentCursor();
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    MailObject* o = mailObject(s, message, MailObject::MESSAGE);
    if (!o || o->submitted)
        return OUTBOX_E_INVALID_ARG;
    std::string file;
    if (!OutboxFormat::mail(o->store, content, file))
        return OUTBOX_E_INVALID_ARG;
    if (stepFails(s, OutboxScript::SUBMIT) || s.refuseMail || !writeNumbered(u"mail", u".eml", file))
        return OUTBOX_E_REFUSED;
    o->submitted = true;
    s.submitCursors.push_back(cursor);
    return 0;
}

void OutboxScript::refuseSmsProvider(bool on)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().refuseProvider = on;
}

void OutboxScript::refuseSms(bool on)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().refuseSms = on;
}

void OutboxScript::refuseMail(bool on)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().refuseMail = on;
}

void OutboxScript::failMailStep(MailStep step, int call)
{
    std::lock_guard<std::mutex> g(state().lock);
    if (step >= 0 && step < MAIL_STEPS && call >= 1)
        state().failing[step].insert(call);
}

int OutboxScript::openMailSessions()
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    int sessions = 0;
    for (const auto& entry : s.mail)
        sessions += entry.second.kind == MailObject::SESSION ? 1 : 0;
    return sessions;
}

std::vector<MUWORD> OutboxScript::cursorsAtSubmit()
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().submitCursors;
}

void OutboxScript::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.open.clear();
    s.refuseProvider = s.refuseSms = s.refuseMail = false;
    s.mail.clear();
    for (std::multiset<int>& f : s.failing)
        f.clear();
    s.submitCursors.clear();
}

}  // namespace plat
