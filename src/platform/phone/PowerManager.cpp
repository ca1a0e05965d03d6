// The power manager's recorded state: held requirements by handle, the system state's name and flags.
#include "platform/phone/PowerManager.h"

#include <map>
#include <mutex>

namespace plat {

namespace {

// Keeps device power requirements and the system power state in memory, behind one mutex.
// Requirements are added and released by handle, and requiredState combines those still held into
// one answer per device. The system state's name and flags are written and read together under the
// lock, so a reader gets a matching pair.
struct Requirement {
    std::u16string device;
    int state;
};

std::mutex powerLock;
std::map<PowerRequirementHandle, Requirement> requirements;
PowerRequirementHandle lastHandle = 0;
int refusal = 0;
std::u16string systemName = u"on";
uint32_t systemFlags = POWER_STATE_ON;

}  // namespace

int setPowerRequirement(const std::u16string& device, int deviceState, PowerRequirementHandle& handle)
{
    std::lock_guard<std::mutex> held(powerLock);
    if (refusal != 0)
        return refusal;
    // Counting up before use makes the first handle 1, so 0 is not handed out. A refused call
    // returns earlier and leaves the caller's handle untouched.
    handle = ++lastHandle;
    requirements[handle] = Requirement{device, deviceState};
    return 0;
}

int releasePowerRequirement(PowerRequirementHandle handle)
{
    std::lock_guard<std::mutex> held(powerLock);
    // A second release of the same handle erases nothing and gets the error.
    return requirements.erase(handle) == 1 ? 0 : POWER_E_INVALID_HANDLE;
}

void getSystemPowerState(std::u16string& name, uint32_t& flags)
{
    std::lock_guard<std::mutex> held(powerLock);
    name = systemName;
    flags = systemFlags;
}

void setSystemPowerState(const std::u16string& name, uint32_t flags)
{
    std::lock_guard<std::mutex> held(powerLock);
    systemFlags = flags;
    if (!name.empty()) {
        systemName = name;
        return;
    }
    // ON wins when both bits are set; flags with neither, such as POWER_STATE_IDLE alone, leave
    // the name empty.
    systemName = (flags & POWER_STATE_ON) ? u"on" : (flags & POWER_STATE_SUSPEND) ? u"suspend" : u"";
}

// Stores the pair as given: unlike in setSystemPowerState, an empty name stays empty.
void PowerScript::setSystemState(const std::u16string& name, uint32_t flags)
{
    std::lock_guard<std::mutex> held(powerLock);
    systemName = name;
    systemFlags = flags;
}

void PowerScript::refuseRequirements(int errorCode)
{
    std::lock_guard<std::mutex> held(powerLock);
    refusal = errorCode;
}

int PowerScript::requiredState(const std::u16string& device)
{
    std::lock_guard<std::mutex> held(powerLock);
    // With states 4 and 0 held for a device the answer is 0.
    int best = -1;
    for (const auto& entry : requirements)
        if (entry.second.device == device && (best < 0 || entry.second.state < best))
            best = entry.second.state;
    return best;
}

// lastHandle keeps counting, so a handle from before the reset cannot match a later requirement.
void PowerScript::reset()
{
    std::lock_guard<std::mutex> held(powerLock);
    requirements.clear();
    refusal = 0;
    systemName = u"on";
    systemFlags = POWER_STATE_ON;
}

}  // namespace plat
