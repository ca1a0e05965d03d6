// The application's settings in the registry: whole numbers under the user's key, section by section.
#pragma once

#include <string>

#include "platform/PlatformTypes.h"

// The key of a section is HKEY_CURRENT_USER\Software\<registry key name>\<application name>\<section>.
class AppProfile {
public:
    explicit AppProfile(const std::u16string& appName) : appName_(appName) {}

    void setRegistryKey(const std::u16string& keyName) { keyName_ = keyName; }
    // The number stored as entry of section; fallback when there is none or it cannot be read.
    int getInt(const MCHAR* section, const MCHAR* entry, int fallback) const;
    // Stores the number, creating the keys on the way; false when it could not be stored.
    bool writeInt(const MCHAR* section, const MCHAR* entry, int value) const;

private:
    std::u16string sectionPath(const MCHAR* section) const;

    std::u16string appName_;
    std::u16string keyName_;
};
