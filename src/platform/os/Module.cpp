// The program file from /proc/self/exe, mapped to a device path.
#include "platform/os/Module.h"

#include <limits.h>
#include <unistd.h>

#include "platform/fs/DevicePath.h"
#include "platform/text/Utf8.h"

namespace plat {

std::u16string modulePath() {
    char host[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
    if (n <= 0) return std::u16string();
    host[n] = 0;
    return fromUtf8(devicePath(host).c_str());
}

}  // namespace plat
