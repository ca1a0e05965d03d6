// The handset's identity through the telephony.
#include "peloxmc/MachineInfo.h"

#include <cstring>
#include <string>
#include <vector>

#include "mbase/Log.h"
#include "mbase/String.h"
#include "platform/text/Utf8.h"

namespace {

constexpr int LOG_ERROR = 4;
// The size of the first read of a device's capabilities, which learns the size the whole answer needs.
constexpr uint32_t FIRST_CAPABILITIES_SIZE = 292;
// A record never needs more than this; a larger need is no answer.
constexpr uint32_t LARGEST_RECORD = 65536;
// The notification kind of the telephony start: events.
constexpr uint32_t EVENT_NOTIFICATION = 2;
// The line is opened as its owner, for interactive voice and data modem calls.
constexpr uint32_t OWNER_PRIVILEGES = 4;
constexpr uint32_t VOICE_AND_DATA = 20;

void logFailure(const MCHAR* text, int32_t code)
{
    String line(text);
    line.append(static_cast<int>(code));
    Log::getLog()->log(line, LOG_ERROR);
}

void logLine(const MCHAR* text) { Log::getLog()->log(String(text), LOG_ERROR); }

// A record of at least size bytes, 8-byte aligned, its total size set.
template <class Record> Record* newRecord(std::vector<uint64_t>& store, uint32_t size)
{
    store.assign((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    Record* record = reinterpret_cast<Record*>(store.data());
    record->head.totalSize = size;
    return record;
}

// The text of a record at its offset, when it lies whole inside the record.
String recordText(const plat::LineRecordHead* head, uint32_t size, uint32_t offset)
{
    if (size < sizeof(MCHAR) || offset > head->usedSize || size > head->usedSize - offset)
        return String();
    const MCHAR* text = reinterpret_cast<const MCHAR*>(reinterpret_cast<const uint8_t*>(head) + offset);
    int length = static_cast<int>(size / sizeof(MCHAR));
    while (length > 0 && text[length - 1] == 0)
        --length;
    // A copy: the record goes when the caller's buffer does.
    String copy;
    copy.append(String(text, length));
    return copy;
}

// The general information of the open line into a record of store; null (logged) when it cannot be read.
const plat::LineGeneralInfo* readGeneralInfo(plat::LineHandle line, std::vector<uint64_t>& store)
{
    auto* info = newRecord<plat::LineGeneralInfo>(store, sizeof(plat::LineGeneralInfo));
    int32_t code = plat::lineGeneralInfo(line, info);
    if (code != 0) {
        logFailure(u"GetMachineInfo::lineGetGeneralInfo(I) failed ", code);
        return nullptr;
    }
    const uint32_t needed = info->head.neededSize;
    code = needed < sizeof(plat::LineGeneralInfo) || needed > LARGEST_RECORD ? plat::LINE_E_STRUCTURETOOSMALL : 0;
    if (code == 0) {
        info = newRecord<plat::LineGeneralInfo>(store, needed);
        code = plat::lineGeneralInfo(line, info);
    }
    if (code != 0) {
        logFailure(u"GetMachineInfo::lineGetGeneralInfo(II) failed ", code);
        return nullptr;
    }
    return info;
}

// The serial and subscriber numbers of the cellular line of the started telephony; line takes the line opened (0
// when none was). False (logged) when the serial number cannot be read.
bool readNumbers(plat::LineAppHandle app, uint32_t devices, plat::LineHandle& line, String& serialNumber,
                 String& subscriberNumber)
{
    const int device =
        FindLineDevice(app, devices, plat::TELEPHONY_VERSION, plat::TELEPHONY_VERSION, plat::CELLULAR_LINE);
    if (device < 0) {
        logLine(u"GetTSPLineDeviceID ");
        return false;
    }
    int32_t code = plat::lineOpen(app, static_cast<uint32_t>(device), line, plat::TELEPHONY_VERSION,
                                  OWNER_PRIVILEGES, VOICE_AND_DATA);
    if (code != 0) {
        logFailure(u"GetMachineInfo::lineOpen failed ", code);
        line = 0;
        return false;
    }
    uint32_t extension = 0;
    code = plat::lineNegotiateExtension(app, static_cast<uint32_t>(device), plat::TELEPHONY_VERSION,
                                        plat::LINE_EXTENSION_VERSION, plat::LINE_EXTENSION_VERSION, extension);
    if (code != 0) {
        logFailure(u"GetMachineInfo::lineNegotiateExtVersion failed ", code);
        return false;
    }
    std::vector<uint64_t> store;
    const plat::LineGeneralInfo* info = readGeneralInfo(line, store);
    if (!info)
        return false;
    bool found = false;
    if (info->serialNumberSize != 0) {
        serialNumber = recordText(&info->head, info->serialNumberSize, info->serialNumberOffset);
        found = serialNumber.length() > 0;
    } else {
        logLine(u"SerialNumber not found!");
    }
    if (info->subscriberNumberSize == 0)
        logLine(u"SubscriberNumber not found!");
    else
        subscriberNumber = recordText(&info->head, info->subscriberNumberSize, info->subscriberNumberOffset);
    return found;
}

} // namespace

int FindLineDevice(plat::LineAppHandle app, uint32_t deviceCount, uint32_t low, uint32_t high, const char* lineName)
{
    const String wanted(lineName);
    std::vector<uint64_t> store;
    for (uint32_t device = 0; device < deviceCount; ++device) {
        uint32_t version = 0;
        if (plat::telephonyNegotiateVersion(app, device, low, high, version) != 0)
            continue;
        auto* caps = newRecord<plat::LineDeviceCapabilities>(store, FIRST_CAPABILITIES_SIZE);
        if (plat::lineDeviceCapabilities(app, device, version, caps) != 0)
            continue;
        const uint32_t needed = caps->head.neededSize;
        if (needed < sizeof(plat::LineDeviceCapabilities) || needed > LARGEST_RECORD)
            continue;
        caps = newRecord<plat::LineDeviceCapabilities>(store, needed);
        if (plat::lineDeviceCapabilities(app, device, version, caps) != 0)
            continue;
        if (recordText(&caps->head, caps->lineNameSize, caps->lineNameOffset).equals(wanted.c_str()))
            return static_cast<int>(device);
    }
    return -1;
}

int GetMachineInfo(String& serialNumber, String& subscriberNumber)
{
    plat::LineAppHandle app = 0;
    plat::LineHandle line = 0;
    uint32_t devices = 0;
    const int32_t code = plat::telephonyInitialize(app, devices, plat::TELEPHONY_VERSION, EVENT_NOTIFICATION);
    if (code != 0)
        logFailure(u"GetMachineInfo::lineInitialize failed ", code);
    const bool found = code == 0 && readNumbers(app, devices, line, serialNumber, subscriberNumber);
    if (line)
        plat::lineClose(line);
    if (code == 0)
        plat::telephonyShutdown(app);
    if (!found) {
        logLine(u"Unable to retrieve the serialnumber!");
        return 0;
    }
    return 1;
}
