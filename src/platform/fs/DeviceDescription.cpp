// The handset's description, <device root>/device.ini (key=value lines, # comments): its entries and one value.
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
    std::string value = fallback;
    forEachDescriptionEntry(deviceRoot() + "/device.ini", [&](const std::string& k, const std::string& v) {
        if (k == key)
            value = v;
    });
    return value;
}

void forEachDescriptionEntry(const std::string& path,
                             const std::function<void(const std::string& key, const std::string& value)>& take)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || trim(line).rfind('#', 0) == 0)
            continue;
        take(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
}

}  // namespace plat
