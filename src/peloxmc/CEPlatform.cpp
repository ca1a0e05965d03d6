// Static helpers over the device's locale.
#include "peloxmc/CEPlatform.h"

#include "platform/os/Locale.h"

String CEPlatform::getLanguageCode()
{
    std::string language = plat::userLanguage();
    if (language.size() < 2)
        return String();
    return String(language.substr(0, 2).c_str());
}
