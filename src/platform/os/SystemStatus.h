// Operating system name and version, and the available physical memory.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct OsVersion {
    int major = 0;
    int minor = 0;
    // The kind of platform as the system's version query numbers it; 3 for the phone's system.
    int platformKind = 0;
    // Extra version text (the system's name and release on this host).
    std::string extraText;
};

// False when the system does not answer.
bool getOsVersion(OsVersion& version);

// Available physical memory in bytes (MemAvailable of /proc/meminfo); 0 when unknown.
uint64_t availablePhysicalMemory();

}  // namespace plat
