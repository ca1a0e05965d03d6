// Fuzzing helper: the runtime images need, started once per process.
#pragma once

#include <filesystem>

#include "FuzzTempDir.h"
#include "mawt/Toolkit.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "platform/fs/DevicePath.h"

// A device root of its own in the temporary folder, a headless 480 x 640 screen, the system and the toolkit.
inline void startImageRuntime() {
    std::filesystem::path root = fuzztemp::ownFolder("ostrel-fuzz-root");
    plat::setDeviceRoot(root.string());
    plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
    System::init();
    Toolkit::init(0);
}
