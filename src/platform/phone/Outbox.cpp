// The phone's SMS and e-mail outbox: each message handed over is written as one file under
// <device root>/outbox/sms/ or <device root>/outbox/mail/ (attachments beside it); tests can make it refuse.
#include "platform/phone/Outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/fs/DeviceDescription.h"
#include "platform/fs/DevicePath.h"
#include "platform/text/Utf8.h"

namespace plat {

namespace {

struct State {
    std::mutex lock;
    std::set<SmsHandle> open;
    SmsHandle lastHandle = 0;
    bool refuseProvider = false;
    bool refuseSms = false;
    bool refuseMail = false;
};

State& state()
{
    static State s;
    return s;
}

// Never more files than this in one outbox folder: the search for a free number stays bounded.
constexpr int MAX_FILES = 1000000;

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

bool makeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The outbox folder of a kind, made when missing.
bool outboxFolder(const char* kind, std::string& folder)
{
    std::string outbox = deviceRoot() + "/outbox";
    folder = outbox + "/" + kind;
    return makeFolder(outbox) && makeFolder(folder);
}

bool writeFile(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

std::string numbered(const std::string& folder, int n, const char* ending)
{
    return folder + "/" + std::to_string(n) + ending;
}

// Opens the draft "<n>.part" of the first message number whose "<n>.txt" is free, for the user only; its number
// in n, -1 on failure. Whatever a sender that died left under that number is a draft that never became a message.
int openDraft(const std::string& folder, int& n)
{
    struct stat st;
    for (n = 1; n <= MAX_FILES; n++) {
        if (lstat(numbered(folder, n, ".txt").c_str(), &st) == 0)
            continue;
        if (errno != ENOENT)
            return -1;
        const std::string draft = numbered(folder, n, ".part");
        unlink(draft.c_str());
        return open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    return -1;
}

// Ends the draft of message n (closing fd). When complete, its text is written and brought to the disc before the
// draft takes the message name, in one step and never over another message: the outbox never shows a message cut
// short, even when the sender dies while writing. Otherwise the draft goes. True when the message is in the outbox.
bool finishDraft(const std::string& folder, int n, int fd, const std::string& text, bool complete)
{
    bool ok = complete && writeFile(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    const std::string draft = numbered(folder, n, ".part");
    ok = ok && link(draft.c_str(), numbered(folder, n, ".txt").c_str()) == 0;
    unlink(draft.c_str());
    return ok;
}

// A file of a message that is not yet in the outbox: one of the same name left by a sender that died goes first, and
// one that could not be written whole goes again.
bool writeNew(const std::string& path, const std::string& bytes)
{
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeFile(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(path.c_str());
    return ok;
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
    std::string folder;
    int n = 0;
    if (!outboxFolder("sms", folder))
        return OUTBOX_E_REFUSED;
    int fd = openDraft(folder, n);
    if (fd < 0)
        return OUTBOX_E_REFUSED;
    std::string text = "Address-Type: " + std::to_string(message.addressType) + "\n";
    text += "To: " + escaped(utf8(message.number)) + "\n";
    text += "Options: " + std::to_string(message.messageOptions) + "\n";
    text += "Class: " + std::to_string(message.messageClass) + "\n\n";
    text += utf8(message.text);
    return finishDraft(folder, n, fd, text, true) ? 0 : OUTBOX_E_REFUSED;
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

int mailSubmit(const std::u16string& store, const MailMessage& message)
{
    std::vector<std::u16string> stores = messageStores();
    bool known = false;
    for (const std::u16string& name : stores)
        known = known || name == store;
    if (!known)
        return OUTBOX_E_INVALID_ARG;
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.refuseMail)
        return OUTBOX_E_REFUSED;
    std::string folder;
    int n = 0;
    if (!outboxFolder("mail", folder))
        return OUTBOX_E_REFUSED;
    int fd = openDraft(folder, n);
    if (fd < 0)
        return OUTBOX_E_REFUSED;
    std::string text = "Store: " + escaped(utf8(store)) + "\n";
    text += "Flags: " + hex(message.flags) + "\n";
    text += "Status: " + hex(message.status) + "\n";
    for (const MailRecipient& r : message.recipients)
        text += "To: " + std::to_string(r.type) + " " + escaped(utf8(r.addressType)) + ":" + escaped(utf8(r.address)) +
                "\n";
    text += "Subject: " + escaped(utf8(message.subject)) + "\n";
    bool ok = true;
    std::vector<std::string> written;
    for (size_t k = 0; k < message.attachments.size() && ok; k++) {
        const MailAttachment& a = message.attachments[k];
        std::string name = utf8(a.fileName);
        std::string file = std::to_string(n) + "." + std::to_string(k + 1) + "." + (isLeaf(name) ? name : "attachment");
        ok = writeNew(folder + "/" + file, std::string(a.data.begin(), a.data.end()));
        if (ok)
            written.push_back(folder + "/" + file);
        text += "Attachment: " + file + " " + hex(a.status) + " " + std::to_string(a.data.size()) + " " +
                escaped(name) + "\n";
    }
    text += "\n" + utf8(message.body);
    if (finishDraft(folder, n, fd, text, ok))
        return 0;
    for (const std::string& f : written)
        unlink(f.c_str());
    return OUTBOX_E_REFUSED;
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

void OutboxScript::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.open.clear();
    s.refuseProvider = s.refuseSms = s.refuseMail = false;
}

}  // namespace plat
