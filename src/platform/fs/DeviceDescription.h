// One value of the handset's description, <device root>/device.ini (key=value lines, # comments).
#pragma once

#include <string>

namespace plat {

// The trimmed value of key, or fallback when the file or the key is missing.
std::string deviceDescriptionValue(const std::string& key, const std::string& fallback);

}  // namespace plat
