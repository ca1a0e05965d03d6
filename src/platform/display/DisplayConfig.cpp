// The screen the emulated handset has: size, colour depth and dots per inch, from the device description.
#include "platform/display/DisplayConfig.h"

#include <cstdlib>

#include "platform/fs/DeviceDescription.h"
#include "platform/fs/DevicePath.h"

namespace plat {

namespace {

// A whole decimal number within [low, high], else the fallback.
int number(const std::string& text, int low, int high, int fallback)
{
    if (text.empty() || text.size() > 9)
        return fallback;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end != 0 || v < low || v > high)
        return fallback;
    return (int)v;
}

} // namespace

DisplayConfig DisplayConfig::load(const std::string& iniPath)
{
    DisplayConfig c;
    forEachDescriptionEntry(iniPath, [&c](const std::string& key, const std::string& value) {
        if (key == "screenWidth")
            c.width = number(value, 1, 4096, c.width);
        else if (key == "screenHeight")
            c.height = number(value, 1, 4096, c.height);
        else if (key == "screenDepth") {
            int d = number(value, 1, 32, c.depth);
            if (d == 12 || d == 16 || d == 24)
                c.depth = d;
        } else if (key == "screenDpi")
            c.dpi = number(value, 1, 2000, c.dpi);
    });
    return c;
}

DisplayConfig DisplayConfig::fromDevice()
{
    return load(deviceRoot() + "/device.ini");
}

} // namespace plat
