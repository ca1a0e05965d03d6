// The phone's telephony from the device description, with the call record in the outbox.
#include "platform/phone/Telephony.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/fs/DeviceDescription.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Clock.h"
#include "platform/text/Utf8.h"

namespace plat {

namespace {

// Answers telephony requests from the device description and records placed calls in a text file
// in the outbox. One process-wide state under one mutex holds the application handles, the open
// lines with their application, and the failures that tests have set. A caller initializes to get
// an application handle, opens a line with it and asks for general information through the line;
// shutting the application down drops its lines as well. Steps that can be made to fail test for
// that before they check handles, while makeCall checks its number first. The device list is read
// again for each request that needs it.
struct Failure {
    int countdown = 0;
    int32_t code = 0;
};

struct State {
    std::mutex lock;
    // Applications and lines draw their handles from this one counter. It is raised before use, so
    // the first handle is 1 and 0 is not given out at the start.
    MUWORD lastHandle = 0;
    std::set<LineAppHandle> apps;
    // Open line to its application.
    std::map<LineHandle, LineAppHandle> lines;
    Failure failures[TelephonyScript::STEP_COUNT];
};

State& state()
{
    // Built on the first call, which the language makes safe between threads, so it does not
    // depend on the order in which other statics are set up.
    static State s;
    return s;
}

// Whether the step's scripted failure is due now (counting this call); its code in code. Under the lock.
bool failsNow(State& s, TelephonyScript::Step step, int32_t& code)
{
    Failure& f = s.failures[step];
    // A countdown of 0 means that no failure is set. With 3, the first two calls leave 2 and 1 and
    // go on, the third reaches 0 and fails, and later calls stop at the first test and pass.
    if (f.countdown <= 0 || --f.countdown > 0)
        return false;
    code = f.code;
    return true;
}

// Splits the list at commas, trims spaces and drops blank entries. A name's position in the result
// is its device number, so "Modem, ,Cellular Line" makes Modem device 0 and Cellular Line device
// 1.
std::vector<std::string> lineDevices()
{
    const std::string list = deviceDescriptionValue("lineDevices", CELLULAR_LINE);
    std::vector<std::string> names;
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        // The last name has no comma after it; taking the end of the list instead puts at past the
        // end and stops the loop.
        if (comma == std::string::npos)
            comma = list.size();
        const std::string name = list.substr(at, comma - at);
        const size_t b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
        if (b != std::string::npos)
            names.push_back(name.substr(b, e - b + 1));
        at = comma + 1;
    }
    return names;
}

bool hasCellularLine()
{
    for (const std::string& name : lineDevices())
        if (name == CELLULAR_LINE)
            return true;
    return false;
}

// One text of a record and the two fields that locate it.
struct RecordText {
    std::u16string text;
    // Both point into the caller's record, so fillTexts writes the location of the text straight
    // into it.
    uint32_t* size;
    uint32_t* offset;
};

// Fills the texts behind the fixed part of a record of head->totalSize bytes: each that still fits is placed; the
// size the whole answer needs is set either way.
void fillTexts(LineRecordHead* head, uint32_t fixedSize, std::vector<RecordText> texts)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(head);
    // used counts the texts that were placed, needed also those left out. With 52 fixed bytes, a
    // total of 80 and texts of 20 and 12 characters, the first (42 bytes) is left out and the
    // second (26 bytes) is placed, which gives used 78 and needed 120.
    uint32_t used = fixedSize, needed = fixedSize;
    for (RecordText& t : texts) {
        *t.size = 0;
        *t.offset = 0;
        // An empty text keeps size and offset 0, as one that does not fit does, but adds nothing
        // to needed; a caller tells the two apart by comparing neededSize with totalSize.
        if (t.text.empty())
            continue;
        const uint32_t bytes = static_cast<uint32_t>((t.text.size() + 1) * sizeof(MCHAR));
        needed += bytes;
        // Goes on rather than stops, because a later, shorter text may still fit and needed must
        // cover them all.
        if (used + bytes > head->totalSize)
            continue;
        std::memcpy(base + used, t.text.c_str(), bytes);
        *t.size = bytes;
        *t.offset = used;
        used += bytes;
    }
    head->neededSize = needed;
    head->usedSize = used;
}

bool knownDevice(uint32_t device) { return device < lineDevices().size(); }

// A key missing from the description gives an empty text, which fillTexts leaves at size and
// offset 0.
std::u16string described(const char* key) { return fromUtf8(deviceDescriptionValue(key, "").c_str()); }

// "2024-05-01T09:30:00Z" of the wall clock.
std::string utcNow()
{
    const time_t seconds = static_cast<time_t>(wallClockMillis() / 1000);
    struct tm parts {};
    // Uses the caller's own tm instead of the shared one of gmtime, and gives UTC whatever the
    // time zone of the host.
    gmtime_r(&seconds, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

bool appendLine(const std::string& path, const std::string& line)
{
    // O_APPEND puts each write at the end of the file, O_NOFOLLOW refuses a path whose last part
    // is a symbolic link, and the mode matters only when the file is created.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // write may take only part of the line, so the loop goes on from done. An interrupted write is
    // tried again; another error, or a write of nothing, ends it.
    while (ok && done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // close stands first so that the descriptor is closed even after a failed write; an error from
    // close counts as a failure too.
    return close(fd) == 0 && ok;
}

// Handed out by findTelephonyEntry as an untyped pointer, so its signature has to stay the same as
// MakeCallProc. The three texts after the number are ignored.
int32_t makeCall(const MCHAR* number, const MCHAR*, const MCHAR*, const MCHAR*)
{
    if (!number || !number[0])
        return CALL_E_INVALDESTADDRESS;
    // The record holds one call per line, and a line feed in the number would start a second one.
    for (const MCHAR* c = number; *c; ++c)
        if (*c < 0x20 || *c == 0x7F)
            return CALL_E_INVALDESTADDRESS;
    State& s = state();
    // Held until the line is written, so calls from several threads are recorded one after the
    // other. A number refused above does not count towards a scripted failure.
    std::lock_guard<std::mutex> held(s.lock);
    int32_t code = 0;
    if (failsNow(s, TelephonyScript::MAKE_CALL, code))
        return code;
    const std::string outbox = deviceRoot() + "/outbox";
    // From the second call on the directory normally exists, so EEXIST is no failure. mkdir makes
    // only this last level: the device root has to be there already.
    if (mkdir(outbox.c_str(), 0700) != 0 && errno != EEXIST)
        return CALL_E_NOREQUESTRECIPIENT;
    const std::u16string wide(number);
    const std::string line = utcNow() + " " + toUtf8(wide.data(), wide.size()) + "\n";
    return appendLine(callRecordPath(), line) ? 0 : CALL_E_NOREQUESTRECIPIENT;
}

} // namespace

int32_t telephonyInitialize(LineAppHandle& app, uint32_t& deviceCount, uint32_t apiVersion, uint32_t)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    int32_t code = 0;
    if (failsNow(s, TelephonyScript::INITIALIZE, code))
        return code;
    // A caller asking for an older version is accepted. When this or the scripted failure answers,
    // app and deviceCount are left untouched.
    if (apiVersion > TELEPHONY_VERSION)
        return LINE_E_INCOMPATIBLEVERSION;
    app = ++s.lastHandle;
    s.apps.insert(app);
    deviceCount = static_cast<uint32_t>(lineDevices().size());
    return 0;
}

int32_t telephonyNegotiateVersion(LineAppHandle app, uint32_t device, uint32_t low, uint32_t high, uint32_t& version)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    int32_t code = 0;
    // Tested before the handle, so a call with a wrong handle counts towards the scripted failure
    // too.
    if (failsNow(s, TelephonyScript::NEGOTIATE_VERSION, code))
        return code;
    if (!s.apps.count(app))
        return LINE_E_INVALHANDLE;
    if (!knownDevice(device))
        return LINE_E_BADDEVICEID;
    // Only one version is spoken, so the caller's range has to contain it: 0x10000 to 0x20000 is
    // answered with 0x20000, while a range ending at 0x10004 is refused.
    if (low > TELEPHONY_VERSION || high < TELEPHONY_VERSION)
        return LINE_E_INCOMPATIBLEVERSION;
    version = TELEPHONY_VERSION;
    return 0;
}

int32_t lineDeviceCapabilities(LineAppHandle app, uint32_t device, uint32_t, LineDeviceCapabilities* record)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    int32_t code = 0;
    if (failsNow(s, TelephonyScript::DEVICE_CAPABILITIES, code))
        return code;
    if (!s.apps.count(app))
        return LINE_E_INVALHANDLE;
    if (!record)
        return LINE_E_INVALPOINTER;
    // Has to come before fillTexts, which writes to the fixed fields without testing that they lie
    // within the caller's size.
    if (record->head.totalSize < sizeof(LineDeviceCapabilities))
        return LINE_E_STRUCTURETOOSMALL;
    const std::vector<std::string> devices = lineDevices();
    if (device >= devices.size())
        return LINE_E_BADDEVICEID;
    // The fixed part takes 20 bytes and "Cellular Line" 28 with its terminator. A caller giving 40
    // bytes gets success with neededSize 48 and no name, and can ask again with 48.
    fillTexts(&record->head, sizeof(LineDeviceCapabilities),
              {{fromUtf8(devices[device].c_str()), &record->lineNameSize, &record->lineNameOffset}});
    return 0;
}

int32_t lineOpen(LineAppHandle app, uint32_t device, LineHandle& line, uint32_t, uint32_t, uint32_t)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    int32_t code = 0;
    if (failsNow(s, TelephonyScript::OPEN, code))
        return code;
    if (!s.apps.count(app))
        return LINE_E_INVALHANDLE;
    if (!knownDevice(device))
        return LINE_E_BADDEVICEID;
    line = ++s.lastHandle;
    // Each opening gets a handle of its own, even for the same device. The application is kept so
    // that telephonyShutdown can find its lines; the device number is not.
    s.lines[line] = app;
    return 0;
}

int32_t lineNegotiateExtension(LineAppHandle app, uint32_t device, uint32_t, uint32_t low, uint32_t high,
                               uint32_t& extensionVersion)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    int32_t code = 0;
    if (failsNow(s, TelephonyScript::NEGOTIATE_EXTENSION, code))
        return code;
    if (!s.apps.count(app))
        return LINE_E_INVALHANDLE;
    if (!knownDevice(device))
        return LINE_E_BADDEVICEID;
    // The same test of the range as in telephonyNegotiateVersion, against the version of the
    // extension.
    if (low > LINE_EXTENSION_VERSION || high < LINE_EXTENSION_VERSION)
        return LINE_E_INCOMPATIBLEVERSION;
    extensionVersion = LINE_EXTENSION_VERSION;
    return 0;
}

int32_t lineGeneralInfo(LineHandle line, LineGeneralInfo* record)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    int32_t code = 0;
    if (failsNow(s, TelephonyScript::GENERAL_INFO, code))
        return code;
    // The line handle alone is enough here, and since shutdown removes an application's lines,
    // theirs are refused from then on.
    if (!s.lines.count(line))
        return LINE_E_INVALHANDLE;
    if (!record)
        return LINE_E_INVALPOINTER;
    if (record->head.totalSize < sizeof(LineGeneralInfo))
        return LINE_E_STRUCTURETOOSMALL;
    // The order counts when room is short: earlier texts are placed first. A record of just the
    // fixed part gets no texts but learns from neededSize how much to allocate.
    fillTexts(&record->head, sizeof(LineGeneralInfo),
              {{described("manufacturer"), &record->manufacturerSize, &record->manufacturerOffset},
               {described("model"), &record->modelSize, &record->modelOffset},
               {described("revision"), &record->revisionSize, &record->revisionOffset},
               {described("serialNumber"), &record->serialNumberSize, &record->serialNumberOffset},
               {described("subscriberNumber"), &record->subscriberNumberSize, &record->subscriberNumberOffset}});
    return 0;
}

int32_t lineClose(LineHandle line)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    // erase tells how many entries it removed, so closing a line twice answers LINE_E_INVALHANDLE
    // the second time.
    return s.lines.erase(line) == 1 ? 0 : LINE_E_INVALHANDLE;
}

int32_t telephonyShutdown(LineAppHandle app)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (s.apps.erase(app) != 1)
        return LINE_E_INVALHANDLE;
    // The lines of the program close with it.
    for (auto it = s.lines.begin(); it != s.lines.end();)
        it = it->second == app ? s.lines.erase(it) : std::next(it);
    return 0;
}

void* findTelephonyEntry(const char* library, const char* name)
{
    // The null tests stand before strcmp, which must not be given null. Names are compared
    // exactly, case included.
    if (!library || !name || std::strcmp(library, "cellcore.dll") != 0 || !hasCellularLine())
        return nullptr;
    if (std::strcmp(name, "tapiRequestMakeCallW") == 0)
        return reinterpret_cast<void*>(&makeCall);
    return nullptr;
}

std::string callRecordPath() { return deviceRoot() + "/outbox/calls.txt"; }

void TelephonyScript::failStep(Step step, int32_t code, int call)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    // Replaces a failure set earlier for the same step, as each step holds one. A call of 0 or
    // less sets none. step is used as an index and so has to be below STEP_COUNT.
    s.failures[step].countdown = call;
    s.failures[step].code = code;
}

void TelephonyScript::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    // lastHandle is not set back, so handles from before the reset stay unknown instead of
    // matching newly opened ones.
    for (Failure& f : s.failures)
        f = Failure();
    s.apps.clear();
    s.lines.clear();
}

int TelephonyScript::openCount()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    // An application with two open lines counts as 3.
    return static_cast<int>(s.apps.size() + s.lines.size());
}

} // namespace plat
