// Base64 of bytes, as mail bodies and login values carry them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// The bytes in the standard alphabet with "=" padding, on one line.
std::string base64(const uint8_t* data, size_t size);

}  // namespace plat
