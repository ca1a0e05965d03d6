// The screen the emulated handset has: size, colour depth and dots per inch, from the device description.
#pragma once

#include <string>

namespace plat {

struct DisplayConfig {
    int width = 480;
    int height = 640;
    // 12, 16 or 24.
    int depth = 16;
    int dpi = 192;

    // Reads screenWidth, screenHeight, screenDepth and screenDpi from a key=value file; missing or unusable
    // values keep the defaults (480 x 640, 16 bits, 192 dpi).
    static DisplayConfig load(const std::string& iniPath);
    // load of <device root>/device.ini.
    static DisplayConfig fromDevice();
};

} // namespace plat
