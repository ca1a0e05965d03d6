// OS version through uname, memory status from /proc/meminfo.
#include "platform/os/SystemStatus.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

// Both answers are parsed from text the kernel supplies: the version from uname's release string,
// the memory from one line of /proc/meminfo.
bool getOsVersion(OsVersion& version) {
    utsname names;
    if (uname(&names) != 0) return false;
    char* end = nullptr;
    version.major = static_cast<int>(strtol(names.release, &end, 10));
    // The first parse leaves end at the character after the major number: "5.15.0" gives 5, then
    // 15 from behind the dot.
    version.minor = (end && *end == '.') ? static_cast<int>(strtol(end + 1, nullptr, 10)) : 0;
    version.platformKind = 3;
    version.extraText = std::string(names.sysname) + " " + names.release;
    return true;
}

uint64_t availablePhysicalMemory() {
    FILE* f = fopen("/proc/meminfo", "re");
    if (!f) return 0;
    char line[256];
    uint64_t bytes = 0;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "MemAvailable:", 13) == 0) {
            // The line counts in units of 1024 bytes, so 2048 becomes 2097152.
            bytes = strtoull(line + 13, nullptr, 10) * 1024;
            break;
        }
    }
    fclose(f);
    return bytes;
}

}  // namespace plat
