// The application's settings in the registry: whole numbers under the user's key, section by section.
#include "intro/AppProfile.h"

#include <cstdint>

#include "platform/fs/RegistryHive.h"

// Keeps ints as 32-bit registry numbers, opening and closing the section's key within each call.
// Reads and writes share sectionPath, so after setRegistryKey changes the name, values stored
// under the earlier one are no longer found.
std::u16string AppProfile::sectionPath(const MCHAR* section) const
{
    return u"Software\\" + keyName_ + u"\\" + appName_ + u"\\" + section;
}

int AppProfile::getInt(const MCHAR* section, const MCHAR* entry, int fallback) const
{
    plat::RegKey key = 0;
    if (plat::regOpenKey(plat::REG_ROOT_CURRENT_USER, sectionPath(section).c_str(), plat::REG_ACCESS_READ, key) != 0)
        return fallback;
    int32_t value = 0;
    uint32_t type = 0, size = sizeof value;
    const int result = plat::regQueryValue(key, entry, &type, (uint8_t*)&value, &size);
    // Closed before the checks, so the fallback return leaks no handle.
    plat::regCloseKey(key);
    // A value of another type or size counts as absent.
    if (result != 0 || type != plat::REG_TYPE_NUMBER || size != sizeof value)
        return fallback;
    return value;
}

bool AppProfile::writeInt(const MCHAR* section, const MCHAR* entry, int value) const
{
    plat::RegKey key = 0;
    if (plat::regCreateKey(plat::REG_ROOT_CURRENT_USER, sectionPath(section).c_str(), key) != 0)
        return false;
    // Type and width must match what getInt accepts.
    const int32_t number = value;
    const int result = plat::regSetValue(key, entry, plat::REG_TYPE_NUMBER, (const uint8_t*)&number, sizeof number);
    plat::regCloseKey(key);
    return result == 0;
}
