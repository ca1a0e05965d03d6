// The emulated device's file tree: device paths (backslash form) map to host paths under the device root.
#pragma once

#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

// The host folder the device's root maps to, without a trailing slash ("" stands for the host root "/").
// OSTREL_DEVICE_ROOT when set; else <X> when the executable sits in <X>/Program Files/Ostrel/; else "/".
std::string deviceRoot();

// Replaces the device root for this process (tests give each case its own); an empty path goes back
// to the rule of deviceRoot().
void setDeviceRoot(const std::string& hostFolder);

// Maps a device path to a host path: "\a\b" and "a\b" become "<root>/a/b"; a drive prefix such as "C:"
// maps to the root; forward slashes count as separators. The device path is UTF-8 here; it ends at a zero byte.
std::string hostPath(const std::string& devicePath);
// The same for a UTF-16 device path of length characters (-1: zero-terminated).
std::string hostPath(const MCHAR* devicePath, int length = -1);

// The device path of a host path below the device root ("\a\b"), or "" when it lies outside the root.
std::string devicePath(const std::string& hostPath);

} // namespace plat
