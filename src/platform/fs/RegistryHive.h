// The system registry, kept as a text file in the device root: open keys, query values, save writes atomically.
#pragma once

#include <cstdint>
#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

typedef MUWORD RegKey;

// Predefined root keys.
constexpr RegKey REG_ROOT_CLASSES = 0x80000000;
constexpr RegKey REG_ROOT_CURRENT_USER = 0x80000001;
constexpr RegKey REG_ROOT_LOCAL_MACHINE = 0x80000002;
constexpr RegKey REG_ROOT_USERS = 0x80000003;

// Value types.
enum : uint32_t {
    REG_TYPE_TEXT = 1,
    REG_TYPE_BINARY = 3,
    REG_TYPE_NUMBER = 4,
};

constexpr uint32_t REG_ACCESS_READ = 0x20019;

// Results: 0 success, else one of these.
enum : int {
    REG_ERROR_NOT_FOUND = 2,
    REG_ERROR_INVALID_HANDLE = 6,
    REG_ERROR_MORE_DATA = 234,
    REG_ERROR_WRITE = 29,
};

// The hive file: <device root>/registry.txt. One value per line, fields separated by tabs:
// full key path (root name first), value name (empty: the key's default value), type, data. Text data is
// UTF-8 with \\, \t, \n and \r escaped; numbers are decimal; other types are hexadecimal bytes. A line with
// only a key path declares an empty key; empty lines and lines starting with # are ignored.
std::string registryHivePath();

// Opens subKey (backslash path, may be empty: the key itself) below parent; keys compare without case.
int regOpenKey(RegKey parent, const MCHAR* subKey, uint32_t access, RegKey& key);
// Opens subKey below parent as regOpenKey does, first declaring it in the hive and saving the hive when it is not
// there yet (REG_ERROR_WRITE, nothing opened, when that save fails).
int regCreateKey(RegKey parent, const MCHAR* subKey, RegKey& key);
int regCloseKey(RegKey key);
// With data null: stores the type and the size in bytes. Otherwise reads up to *size bytes into data
// (REG_ERROR_MORE_DATA when they do not fit) and stores the real size. Text is UTF-16 with its terminator,
// numbers 4 bytes in host order. name null or empty reads the default value.
int regQueryValue(RegKey key, const MCHAR* name, uint32_t* type, uint8_t* data, uint32_t* size);
// Stores a value (creating its key) and saves the hive: a temporary file, then a rename over the hive.
// REG_ERROR_WRITE, the hive untouched, when it is there but cannot be read.
int regSetValue(RegKey key, const MCHAR* name, uint32_t type, const uint8_t* data, uint32_t size);

}  // namespace plat
