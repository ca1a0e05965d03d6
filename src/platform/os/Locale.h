// The user locale of the device.
#pragma once

#include <string>

namespace plat {

// The language of the user locale as a lower-case ISO code ("de"), or "" when none is set: the device
// description's "locale" (for example de_DE), else the environment's LC_ALL, LC_MESSAGES, then LANG; the
// "C" and "POSIX" locales have no language.
std::string userLanguage();

}  // namespace plat
