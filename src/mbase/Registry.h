// Reads system registry values named by their whole path, root key spelled out.
#pragma once

#include "mbase/String.h"
#include "platform/PlatformTypes.h"

class Registry {
public:
    // A new String (owned by the caller) with the value at path, or fallback when it is absent.
    static String* getString(const String& path, const String* fallback);
    // The value at path as a decimal number, or def when it is absent.
    static int getInt(const String& path, int def);

    // The predefined key of the path's root name (0 when none occurs); rest receives a new String with the
    // text after the root name and its separator (what rest held is deleted).
    static MUWORD parseRoot(const String& path, String*& rest);
    // An open key or 0.
    static MUWORD openKey(MUWORD root, const String& keyPath);
    static MUWORD openCurrentUserKey(const String& keyPath);
    // A new terminated buffer with the value (numbers in decimal), or null; name null reads the default value.
    static MCHAR* queryValue(MUWORD key, const MCHAR* name);
    static void closeKey(MUWORD& key);
    static MCHAR* toWide(const char* text);
    static MCHAR* toCharArray(const String& text);
    static void freeAndClear(MCHAR*& buffer);

private:
    static MUWORD openUnder(MUWORD root, const String& keyPath);
};
