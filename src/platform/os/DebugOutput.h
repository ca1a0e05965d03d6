// The system debug output: each text as UTF-8 to standard error, or appended to the file named by OSTREL_DEBUG_LOG;
// and whether the run wants the process log there.
#pragma once

#include "platform/PlatformTypes.h"

namespace plat {

// Writes the zero-terminated text as it stands (the caller ends lines with a line feed).
void debugOutput(const MCHAR* text);

// Whether the run asks for the program's process log on the debug output (OSTREL_LOG=debug) instead of keeping it
// in memory, where nobody outside the process reads it.
bool processLogOnDebugOutput();

}  // namespace plat
