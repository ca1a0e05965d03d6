// The phone's telephony: its line devices with their capabilities and the handset's general information (serial and
// subscriber numbers), read into records sized as the caller asks, and calls placed into the outbox's call record.
// The device description says what the handset has:
//   lineDevices=Modem,Cellular Line   the line devices in device order (comma-separated; "Cellular Line" by
//                                     default, an empty value for a handset without telephony);
//   serialNumber=...                  the handset's serial number (none when missing);
//   subscriberNumber=...              the number of its subscription (none when missing).
// A handset places calls only through its "Cellular Line". Each step a caller takes can be made to fail by a test.
#pragma once

#include <cstdint>
#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

typedef MUWORD LineAppHandle;
typedef MUWORD LineHandle;

// The telephony versions the layer speaks: 2.0 of the interface, 1.0 of the handset's extension.
constexpr uint32_t TELEPHONY_VERSION = 0x20000;
constexpr uint32_t LINE_EXTENSION_VERSION = 0x10000;
// The line every handset with a phone has.
constexpr const char* CELLULAR_LINE = "Cellular Line";

// Failures of the telephony steps (every step answers 0 on success).
constexpr int32_t LINE_E_BADDEVICEID = (int32_t)0x80000002;
constexpr int32_t LINE_E_INCOMPATIBLEVERSION = (int32_t)0x8000000C;
constexpr int32_t LINE_E_INVALHANDLE = (int32_t)0x80000018;
constexpr int32_t LINE_E_INVALPOINTER = (int32_t)0x80000035;
constexpr int32_t LINE_E_OPERATIONFAILED = (int32_t)0x80000048;
constexpr int32_t LINE_E_STRUCTURETOOSMALL = (int32_t)0x8000004D;
// A call request nobody takes (a handset without a phone), or one the phone refused.
constexpr int32_t CALL_E_NOREQUESTRECIPIENT = -2;
constexpr int32_t CALL_E_INVALDESTADDRESS = -4;

// The head of every record a step fills: the caller's size of the record, the size the whole answer needs, the size
// used. Texts are UTF-16 (zero-terminated, the terminator counted in their size) inside the same record at their
// offset from its start; a text that does not fit leaves its size and offset 0, and neededSize says how much
// room to give the next call.
struct LineRecordHead {
    uint32_t totalSize;
    uint32_t neededSize;
    uint32_t usedSize;
};
// A line device's capabilities: its name.
struct LineDeviceCapabilities {
    LineRecordHead head;
    uint32_t lineNameSize;
    uint32_t lineNameOffset;
};
// The handset's general information, 52 bytes before its texts.
struct LineGeneralInfo {
    LineRecordHead head;
    uint32_t manufacturerSize;
    uint32_t manufacturerOffset;
    uint32_t modelSize;
    uint32_t modelOffset;
    uint32_t revisionSize;
    uint32_t revisionOffset;
    uint32_t serialNumberSize;
    uint32_t serialNumberOffset;
    uint32_t subscriberNumberSize;
    uint32_t subscriberNumberOffset;
};

// Starts the telephony for the program (the notification kind is recorded); the number of line devices in
// deviceCount. apiVersion above TELEPHONY_VERSION answers LINE_E_INCOMPATIBLEVERSION.
int32_t telephonyInitialize(LineAppHandle& app, uint32_t& deviceCount, uint32_t apiVersion, uint32_t options);
// The version both speak, within low..high, for a device.
int32_t telephonyNegotiateVersion(LineAppHandle app, uint32_t device, uint32_t low, uint32_t high,
                                  uint32_t& version);
// The device's capabilities into record (record->head.totalSize bytes, at least the fixed part).
int32_t lineDeviceCapabilities(LineAppHandle app, uint32_t device, uint32_t version, LineDeviceCapabilities* record);
int32_t lineOpen(LineAppHandle app, uint32_t device, LineHandle& line, uint32_t version, uint32_t privileges,
                 uint32_t mediaModes);
int32_t lineNegotiateExtension(LineAppHandle app, uint32_t device, uint32_t version, uint32_t low, uint32_t high,
                               uint32_t& extensionVersion);
// The handset's general information into record (record->head.totalSize bytes, at least the fixed part).
int32_t lineGeneralInfo(LineHandle line, LineGeneralInfo* record);
int32_t lineClose(LineHandle line);
int32_t telephonyShutdown(LineAppHandle app);

// The phone library's call request: places a call to number (the other texts may be null). 0 once the call is
// placed: a line "<time> <number>" (UTC, ISO 8601) is appended to <device root>/outbox/calls.txt.
// CALL_E_INVALDESTADDRESS for an empty number or one with control characters.
typedef int32_t (*MakeCallProc)(const MCHAR* number, const MCHAR* appName, const MCHAR* calledParty,
                                const MCHAR* comment);
// An entry point of the phone library by library and name: "tapiRequestMakeCallW" of "cellcore.dll" (a
// MakeCallProc) on a handset with a "Cellular Line"; null otherwise (the library is missing without a phone).
void* findTelephonyEntry(const char* library, const char* name);

// The host path of the call record.
std::string callRecordPath();

class TelephonyScript {
public:
    enum Step {
        INITIALIZE,
        NEGOTIATE_VERSION,
        DEVICE_CAPABILITIES,
        OPEN,
        NEGOTIATE_EXTENSION,
        GENERAL_INFO,
        MAKE_CALL,
        STEP_COUNT,
    };
    // The call-th call of step from now (1: the next) fails with code, once.
    static void failStep(Step step, int32_t code, int call = 1);
    // No failures set; open lines and applications forgotten.
    static void reset();
    // Lines and applications opened and not yet closed (tests check that nothing is left open).
    static int openCount();
};

} // namespace plat
