// The system debug output: each text as UTF-8 to standard error, or appended to the file named by OSTREL_DEBUG_LOG.
#pragma once

#include "platform/PlatformTypes.h"

namespace plat {

// Writes the zero-terminated text as it stands (the caller ends lines with a line feed).
void debugOutput(const MCHAR* text);

}  // namespace plat
