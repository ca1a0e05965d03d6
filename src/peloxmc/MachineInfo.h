// The handset's identity through the telephony: its line device by name, its serial and subscriber numbers.
#pragma once

#include <cstdint>

#include "platform/phone/Telephony.h"

class String;

// The first of the deviceCount line devices whose line name is exactly lineName, with a telephony version within
// low..high; -1 when none is. A device whose version or capabilities cannot be read is passed over.
int FindLineDevice(plat::LineAppHandle app, uint32_t deviceCount, uint32_t low, uint32_t high, const char* lineName);
// Reads the serial number (into serialNumber) and the subscriber number (into subscriberNumber, when the handset
// has one) of the "Cellular Line"; 1 when the serial number was read, else 0. Each failing step is logged.
int GetMachineInfo(String& serialNumber, String& subscriberNumber);
