// The phone's power manager: device power requirements (the backlight "BKL1:") and the system power state, kept as
// recorded state that tests can read and set.
#pragma once

#include <cstdint>
#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

// Device power states, full power first.
constexpr int DEVICE_POWER_FULL = 0;
constexpr int DEVICE_POWER_OFF = 4;

// System power state flags.
constexpr uint32_t POWER_STATE_ON = 0x00010000;
constexpr uint32_t POWER_STATE_IDLE = 0x00100000;
constexpr uint32_t POWER_STATE_SUSPEND = 0x00200000;
constexpr uint32_t POWER_STATE_UNATTENDED = 0x00400000;

// Error codes: an unknown requirement handle.
constexpr int POWER_E_INVALID_HANDLE = 6;

typedef MUWORD PowerRequirementHandle;

// Asks that the device be kept at deviceState or better; 0 and a handle (never 0), or an error code.
int setPowerRequirement(const std::u16string& device, int deviceState, PowerRequirementHandle& handle);
// Gives a requirement back; 0, or POWER_E_INVALID_HANDLE.
int releasePowerRequirement(PowerRequirementHandle handle);

// The system power state's name and flags.
void getSystemPowerState(std::u16string& name, uint32_t& flags);
// Moves the system to the named state; an empty name chooses it by the flags alone.
void setSystemPowerState(const std::u16string& name, uint32_t flags);

class PowerScript {
public:
    // The state the system is in from now on, as if the phone had gone there by itself.
    static void setSystemState(const std::u16string& name, uint32_t flags);
    // While not 0, requirements are refused with this error code.
    static void refuseRequirements(int errorCode);
    // The best (lowest) state that held requirements ask of the device, or -1 when none does.
    static int requiredState(const std::u16string& device);
    // The system on, no requirements, nothing refused.
    static void reset();
};

}  // namespace plat
