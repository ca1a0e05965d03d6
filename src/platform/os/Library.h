// Libraries of the device: "X.dll" is the shared object libX.so in the folder its device path names.
#pragma once

#include "platform/PlatformTypes.h"

namespace plat {

// Loads the library by its device path ("\Program Files\Ostrel\x.dll", or "x.dll" beside the program); 0 when
// the file is missing or cannot be loaded. Never searches the host's library path.
MUWORD loadLibrary(const MCHAR* deviceName);
// A symbol of a loaded library by name; null when it has none.
void* findLibrarySymbol(MUWORD library, const char* name);
bool freeLibrary(MUWORD library);

}  // namespace plat
