// One value of the handset's description, <device root>/device.ini (key=value lines, # comments).
#include "platform/fs/DeviceDescription.h"

#include <fstream>

#include "platform/fs/DevicePath.h"

namespace plat {

namespace {

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string deviceDescriptionValue(const std::string& key, const std::string& fallback)
{
    std::ifstream in(deviceRoot() + "/device.ini");
    std::string line;
    std::string value = fallback;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || trim(line).rfind('#', 0) == 0)
            continue;
        if (trim(line.substr(0, eq)) == key)
            value = trim(line.substr(eq + 1));
    }
    return value;
}

}  // namespace plat
