// The phone's contacts: the store in <device root>/contacts.csv, the sessions of the contacts application that read
// it, and the system's contact chooser, which tests and input scripts answer.
#include "platform/phone/Contacts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <map>
#include <mutex>

#include "platform/fs/DevicePath.h"
#include "platform/fs/FileSystem.h"
#include "platform/os/DebugOutput.h"
#include "platform/text/Utf8.h"

namespace plat {

namespace {

// Serves contacts by their place in the file, counted from 1. A log-on parses the whole file into
// a copy kept under a session handle, and item lookups read that copy, so a later save shows only
// after a new log-on. The chooser parses the file afresh on each call and takes the next scripted
// answer or, without one, the first contact that fits. Sessions, answers and recorded requests
// share one state behind one mutex, which is not held while the file is read.
const MCHAR* const STORE = u"\\contacts.csv";

struct State {
    std::mutex lock;
    std::map<ContactsSession, std::vector<Contact>> sessions;
    // Only counts up, and reset leaves it alone, so the first handle is 1 and a handle logged off
    // does not come back for another session.
    ContactsSession lastSession = 0;
    std::deque<ContactId> answers;
    std::vector<ContactChooserRequest> requests;
    bool refuseLogon = false;
};

State& state()
{
    static State s;
    return s;
}

// The store's bytes, at most one more than the file's cap (so that the reader sees it is longer). A missing store is
// an empty one; false when it is there and cannot be read.
bool readStore(std::string& bytes)
{
    // O_NOFOLLOW makes a symbolic link in the file's place fail to open; that counts as
    // unreadable, not as an empty store.
    int fd = open(contactsPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    bool ok = true;
    char buffer[16384];
    // A file of exactly the cap passes this test once more, and the next read decides: end of file
    // leaves it whole, further bytes push it over the cap, which parse then notices.
    while (bytes.size() <= ContactsFile::kMaxBytes) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

// The store's contacts; the lines skipped go to the debug output when logged is set. False when it cannot be read.
bool loadStore(std::vector<Contact>& contacts, bool logged)
{
    std::string bytes;
    if (!readStore(bytes))
        return false;
    std::vector<ContactsFile::Skipped> skipped;
    contacts = ContactsFile::parse(bytes, logged ? &skipped : nullptr);
    for (const ContactsFile::Skipped& s : skipped) {
        const std::string line = "Contacts: line " + std::to_string(s.line) + " of contacts.csv skipped: " + s.reason + "\n";
        debugOutput(fromUtf8(line.c_str()).c_str());
    }
    return true;
}

// A property other than these two counts as missing, so a request that requires one fits no
// contact.
bool hasProperty(const Contact& contact, uint32_t property)
{
    if (property == CONTACT_PROPERTY_MOBILE)
        return !contact.mobile.empty();
    if (property == CONTACT_PROPERTY_EMAIL)
        return !contact.email[0].empty() || !contact.email[1].empty() || !contact.email[2].empty();
    return false;
}

}  // namespace

std::string contactsPath()
{
    return hostPath(STORE);
}

int contactsLogon(ContactsSession& session)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.refuseLogon)
            return CONTACTS_E_FAILED;
    }
    // Parsed between the two locked sections, so a slow read does not hold up other callers;
    // session is set only once this has succeeded.
    std::vector<Contact> contacts;
    if (!loadStore(contacts, true))
        return CONTACTS_E_FAILED;
    std::lock_guard<std::mutex> g(s.lock);
    session = ++s.lastSession;
    s.sessions[session] = std::move(contacts);
    return 0;
}

int contactsLogoff(ContactsSession session)
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().sessions.erase(session) == 1 ? 0 : CONTACTS_E_INVALID_ARG;
}

int contactsItem(ContactsSession session, ContactId id, Contact& contact)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto found = s.sessions.find(session);
    if (found == s.sessions.end())
        return CONTACTS_E_INVALID_ARG;
    // Ids start at 1: with three contacts 1 to 3 are valid and map to indexes 0 to 2. Testing for
    // 0 first keeps id - 1 from wrapping.
    if (id == 0 || id > found->second.size())
        return CONTACTS_E_NOT_FOUND;
    contact = found->second[id - 1];
    return 0;
}

int chooseContact(ContactChooserRequest& request)
{
    State& s = state();
    bool scripted = false;
    ContactId answer = 0;
    {
        std::lock_guard<std::mutex> g(s.lock);
        // Recorded before the store is read, so a request that later fails or is cancelled is in
        // the record too.
        s.requests.push_back(request);
        if (!s.answers.empty()) {
            // Kept apart from answer because a scripted 0 means cancel and must not start the
            // search below.
            scripted = true;
            answer = s.answers.front();
            s.answers.pop_front();
        }
    }
    std::vector<Contact> contacts;
    if (!loadStore(contacts, false))
        return CONTACTS_E_FAILED;
    if (!scripted) {
        // Stops at the first fit, since answer is then no longer 0. Without required properties
        // the first contact fits.
        for (size_t i = 0; i < contacts.size() && answer == 0; i++) {
            bool fits = true;
            for (uint32_t property : request.requiredProperties)
                fits = fits && hasProperty(contacts[i], property);
            if (fits)
                answer = static_cast<ContactId>(i + 1);
        }
    }
    // Covers a scripted 0, a search without a fit and an id past the end, such as 4 in a store of
    // three; request.chosen then stays as it was.
    if (answer == 0 || answer > contacts.size())
        return CONTACTS_E_CANCELLED;
    request.chosen = answer;
    return 0;
}

bool saveContacts(const std::vector<Contact>& contacts)
{
    std::string bytes;
    // The file is touched only when format accepts every contact, so a refused list leaves the old
    // store in place.
    return ContactsFile::format(contacts, bytes) && writeFileWhole(STORE, bytes) == 0;
}

void ContactsScript::answerNext(ContactId id)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().answers.push_back(id);
}

void ContactsScript::refuseLogon(bool on)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().refuseLogon = on;
}

int ContactsScript::openSessions()
{
    std::lock_guard<std::mutex> g(state().lock);
    return static_cast<int>(state().sessions.size());
}

std::vector<ContactChooserRequest> ContactsScript::requests()
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().requests;
}

void ContactsScript::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.answers.clear();
    s.requests.clear();
    s.refuseLogon = false;
}

}  // namespace plat
