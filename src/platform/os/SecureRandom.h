// Random bytes from the operating system's secure source, for identifiers a peer could trust.
#pragma once

#include <cstddef>

namespace plat {

// Fills length bytes; false when the source failed.
bool secureRandom(void* buffer, size_t length);

}  // namespace plat
