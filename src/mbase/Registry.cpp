// Reads system registry values named by their whole path, root key spelled out.
#include "mbase/Registry.h"

#include <cstdint>
#include <cstring>

#include "mbase/Integer.h"
#include "platform/fs/RegistryHive.h"

namespace {

// Looks up one registry value from a single path string and returns it as newly allocated text or
// as a number. The path is split into a root key and a remainder, which is tried first as a key
// and then as a key followed by a value name. Key handles use 0 for "not open", so a failed step
// simply leads to the caller's fallback. Handles and character buffers are released through
// helpers that also clear the variable.
struct Root {
    const char* name;
    MUWORD key;
};

// Tried in this order; the first name found anywhere in the path wins.
const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", plat::REG_ROOT_CLASSES},
    {"HKEY_LOCAL_MACHINE", plat::REG_ROOT_LOCAL_MACHINE},
    {"HKEY_CURRENT_USER", plat::REG_ROOT_CURRENT_USER},
    {"HKEY_USERS", plat::REG_ROOT_USERS},
};

}  // namespace

// Replaces rest with a new string the caller must delete. For "HKEY_USERS\A" the name has 10
// characters, so 11 are skipped and rest is "A". Without a known root the result is 0 and rest is
// the whole path.
MUWORD Registry::parseRoot(const String& path, String*& rest) {
    MUWORD key = 0;
    int skip = 0;
    for (const Root& r : kRoots) {
        if (path.indexOf(String(r.name)) < 0) continue;
        key = r.key;
        skip = (int)strlen(r.name) + 1;
        break;
    }
    delete rest;
    rest = new String(skip < path.length() ? path.substring(skip) : String());
    return key;
}

MUWORD Registry::openUnder(MUWORD root, const String& keyPath) {
    if (root == 0) return 0;
    if (root == plat::REG_ROOT_CURRENT_USER) return openCurrentUserKey(keyPath);
    return openKey(root, keyPath);
}

MUWORD Registry::openKey(MUWORD root, const String& keyPath) {
    MCHAR* path = toCharArray(keyPath);
    plat::RegKey key = 0;
    if (plat::regOpenKey(root, path, plat::REG_ACCESS_READ, key) != 0) key = 0;
    freeAndClear(path);
    return key;
}

// The user's root is opened as a key of its own and serves only to open keyPath, so it is closed
// before returning, whether or not that succeeded.
MUWORD Registry::openCurrentUserKey(const String& keyPath) {
    plat::RegKey user = 0;
    if (plat::regOpenKey(plat::REG_ROOT_CURRENT_USER, u"", plat::REG_ACCESS_READ, user) != 0) return 0;
    MUWORD key = openKey(user, keyPath);
    closeKey(user);
    return key;
}

MCHAR* Registry::queryValue(MUWORD key, const MCHAR* name) {
    uint32_t type = 0, size = 0;
    // The first query passes no buffer and only learns type and size; an empty value counts as
    // missing.
    if (plat::regQueryValue(key, name, &type, nullptr, &size) != 0 || size == 0) return nullptr;
    if (type == plat::REG_TYPE_TEXT) {
        // As many characters as the value has bytes: twice the room, and always a terminator.
        MCHAR* buffer = new MCHAR[size + 1];
        uint32_t room = size * 2;
        if (plat::regQueryValue(key, name, &type, reinterpret_cast<uint8_t*>(buffer), &room) != 0) {
            freeAndClear(buffer);
            return nullptr;
        }
        // room now holds the bytes delivered, so half of it is the end index. For a size of 6 the
        // buffer has 7 characters and 12 bytes are offered, so the index is at most 6.
        buffer[room / 2] = 0;
        return buffer;
    }
    if (type == plat::REG_TYPE_NUMBER && size == 4) {
        int32_t number = 0;
        uint32_t room = 4;
        if (plat::regQueryValue(key, name, &type, reinterpret_cast<uint8_t*>(&number), &room) != 0) return nullptr;
        String text;
        // The number becomes signed decimal text: four 0xFF bytes give "-1".
        text.append((int)number);
        return toCharArray(text);
    }
    return nullptr;
}

void Registry::closeKey(MUWORD& key) {
    if (!key) return;
    plat::regCloseKey(key);
    key = 0;
}

MCHAR* Registry::toWide(const char* text) {
    size_t n = text ? strlen(text) : 0;
    MCHAR* wide = new MCHAR[n + 1];
    // The unsigned cast keeps bytes from 0x80 up at 128 to 255 instead of extending their sign.
    for (size_t i = 0; i < n; ++i) wide[i] = (unsigned char)text[i];
    wide[n] = 0;
    return wide;
}

MCHAR* Registry::toCharArray(const String& text) { return text.toCharArray(); }

void Registry::freeAndClear(MCHAR*& buffer) {
    delete[] buffer;
    buffer = nullptr;
}

// The caller owns the result, which is a copy even when it comes from fallback. If the whole
// remainder opens as a key, its value is queried with a null name, and no second attempt follows
// when that finds nothing.
String* Registry::getString(const String& path, const String* fallback) {
    String* rest = nullptr;
    MUWORD root = parseRoot(path, rest);
    MCHAR* name = nullptr;
    MUWORD key = openUnder(root, *rest);
    if (!key) {
        // Not a key: the last part names a value of the key before it.
        int cut = rest->lastIndexOf(u'\\');
        // For the remainder "Software\App\Port" the key is "Software\App" and the value name
        // "Port".
        String keyPath = cut < 0 ? *rest : rest->substring(0, cut);
        name = toCharArray(cut < 0 ? *rest : rest->substring(cut + 1));
        key = openUnder(root, keyPath);
    }
    MCHAR* value = key ? queryValue(key, name) : nullptr;
    closeKey(key);
    delete rest;
    freeAndClear(name);
    if (!value) return fallback ? new String(*fallback) : nullptr;
    String* answer = new String(value);
    freeAndClear(value);
    return answer;
}

int Registry::getInt(const String& path, int def) {
    String* text = getString(path, nullptr);
    // def stands in only for a value that was not found; any text found goes to the parser.
    if (!text) return def;
    int value = Integer::parseInt(*text, 10);
    delete text;
    return value;
}
