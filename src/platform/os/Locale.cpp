// The user locale from the device description or the environment.
#include "platform/os/Locale.h"

#include <cstdlib>
#include <fstream>

#include "platform/fs/DevicePath.h"

namespace plat {

namespace {

std::string deviceLocale()
{
    std::ifstream in(deviceRoot() + "/device.ini");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        size_t b = line.find_first_not_of(" \t");
        size_t e = line.find_last_not_of(" \t", eq - 1);
        if (b == std::string::npos || e == std::string::npos || b > e || line.compare(b, e - b + 1, "locale") != 0)
            continue;
        size_t v = line.find_first_not_of(" \t", eq + 1);
        found = v == std::string::npos ? std::string() : line.substr(v);
    }
    return found;
}

// The leading letters of a locale name, lower-cased; "" for the C and POSIX locales.
std::string languageOf(const std::string& name)
{
    std::string code;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            break;
        code += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (code == "c" || code == "posix")
        return std::string();
    return code;
}

} // namespace

std::string userLanguage()
{
    std::string name = deviceLocale();
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!name.empty())
            break;
        const char* value = std::getenv(variable);
        name = value ? value : "";
    }
    return languageOf(name);
}

}  // namespace plat
