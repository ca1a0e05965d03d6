// The user locale of the device: its language and country as ISO codes.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The id that names the user's own locale in localeInfo.
constexpr uint32_t LOCALE_USER_DEFAULT = 0x400;
// What localeInfo answers: the ISO 639-1 language code in lower case ("de"), the ISO 3166-1 country code in upper
// case ("AT").
constexpr int LOCALE_ISO639_LANGUAGE = 0x59;
constexpr int LOCALE_ISO3166_COUNTRY = 0x5A;

// The user locale's name: the device description's "locale" (for example de_AT.UTF-8), else the environment's
// LC_ALL, LC_MESSAGES, then LANG (the first that is set and not empty).
std::string userLocaleName();
// The code of kind for a locale name of the form language[_COUNTRY][.charset][@modifier]; "" when the name has no
// such code: the "C" and "POSIX" locales, a language that is not two letters (no ISO 639-1 code), a country that is
// not two letters (a region number such as 419).
std::string localeCode(const std::string& localeName, int kind);
// The code of kind for the locale id (only LOCALE_USER_DEFAULT names a locale here); "" otherwise.
std::string localeInfo(uint32_t localeId, int kind);

}  // namespace plat
