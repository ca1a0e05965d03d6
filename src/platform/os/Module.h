// The running program file, as a device path.
#pragma once

#include <string>

namespace plat {

// The device path of the executable ("\Program Files\Ostrel\ostrel"), or "" when it lies outside the device root.
std::u16string modulePath();

}  // namespace plat
