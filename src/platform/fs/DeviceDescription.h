// The handset's description, <device root>/device.ini (key=value lines, # comments): its entries and one value.
#pragma once

#include <functional>
#include <string>

namespace plat {

// The trimmed value of key, or fallback when the file or the key is missing.
std::string deviceDescriptionValue(const std::string& key, const std::string& fallback);

// Hands each key=value line of the description file at path to take in file order, key and value trimmed; lines
// without "=" and "#" comments are passed over, and a missing file has no lines.
void forEachDescriptionEntry(const std::string& path,
                             const std::function<void(const std::string& key, const std::string& value)>& take);

}  // namespace plat
