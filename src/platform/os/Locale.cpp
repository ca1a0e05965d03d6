// The user locale from the device description or the environment.
#include "platform/os/Locale.h"

#include <cstdlib>

#include "platform/fs/DeviceDescription.h"

namespace plat {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Two letters, as the case asks (upper or lower); "" for anything else.
std::string twoLetters(const std::string& part, bool upper)
{
    if (part.size() != 2 || !isLetter(part[0]) || !isLetter(part[1]))
        return std::string();
    std::string code = part;
    for (char& c : code) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return code;
}

} // namespace

std::string userLocaleName()
{
    std::string name = deviceDescriptionValue("locale", "");
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!name.empty())
            break;
        const char* value = std::getenv(variable);
        name = value ? value : "";
    }
    return name;
}

std::string localeCode(const std::string& localeName, int kind)
{
    // The charset and the modifier say nothing of language or country.
    const std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    const size_t separator = name.find_first_of("_-");
    const std::string language = name.substr(0, separator);
    if (twoLetters(language, false).empty())
        return std::string();
    if (kind == LOCALE_ISO639_LANGUAGE)
        return twoLetters(language, false);
    if (kind != LOCALE_ISO3166_COUNTRY || separator == std::string::npos)
        return std::string();
    return twoLetters(name.substr(separator + 1), true);
}

std::string localeInfo(uint32_t localeId, int kind)
{
    if (localeId != LOCALE_USER_DEFAULT)
        return std::string();
    return localeCode(userLocaleName(), kind);
}

}  // namespace plat
