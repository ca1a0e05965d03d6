// fuzz-libs: platform
// Fuzz target: the registry hive file (registry.txt in the device root) from arbitrary bytes. Every key path the
// input's lines name is opened below its root and the line's value queried (size first, then the data, then a
// buffer one byte short); then a value is stored under that key, which saves the whole hive, and must read back
// exactly, as must the values read before the save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzTempDir.h"
#include "platform/fs/DevicePath.h"
#include "platform/fs/RegistryHive.h"
#include "platform/text/Utf8.h"

namespace {

struct Root {
    const char* name;
    plat::RegKey key;
};

const Root ROOTS[] = {{"HKEY_CLASSES_ROOT", plat::REG_ROOT_CLASSES},
                      {"HKEY_CURRENT_USER", plat::REG_ROOT_CURRENT_USER},
                      {"HKEY_LOCAL_MACHINE", plat::REG_ROOT_LOCAL_MACHINE},
                      {"HKEY_USERS", plat::REG_ROOT_USERS}};

// The value's type and bytes, or false when it cannot be read.
bool readValue(plat::RegKey key, const std::u16string& name, uint32_t& type, std::vector<uint8_t>& bytes) {
    uint32_t size = 0;
    if (plat::regQueryValue(key, name.c_str(), &type, nullptr, &size) != 0)
        return false;
    bytes.assign(size + 1, 0xA5);
    uint32_t got = size;
    if (plat::regQueryValue(key, name.c_str(), nullptr, bytes.data(), &got) != 0 || got != size)
        std::abort();
    bytes.resize(size);
    if (size > 0) {
        uint32_t shortBy1 = size - 1;
        if (plat::regQueryValue(key, name.c_str(), nullptr, bytes.data(), &shortBy1) != plat::REG_ERROR_MORE_DATA ||
            shortBy1 != size)
            std::abort();
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string hive = [] {
        std::filesystem::path root = fuzztemp::ownFolder("ostrel-fuzz-registry");
        plat::setDeviceRoot(root.string());
        return plat::registryHivePath();
    }();
    if (size > 1 << 16)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(hive, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    size_t start = 0;
    for (int line = 0; line < 32 && start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string fields = text.substr(start, end - start);
        start = end + 1;
        size_t tab = fields.find('\t');
        std::string path = fields.substr(0, tab);
        size_t slash = path.find('\\');
        std::string rootName = path.substr(0, slash);
        const Root* root = nullptr;
        for (const Root& r : ROOTS)
            root = rootName == r.name ? &r : root;
        if (!root)
            continue;
        std::u16string sub = slash == std::string::npos ? u"" : plat::fromUtf8(path.substr(slash + 1).c_str());
        plat::RegKey key = 0;
        if (plat::regOpenKey(root->key, sub.c_str(), plat::REG_ACCESS_READ, key) != 0)
            continue;
        std::u16string name;
        if (tab != std::string::npos) {
            size_t nameEnd = fields.find('\t', tab + 1);
            size_t nameLength = nameEnd == std::string::npos ? nameEnd : nameEnd - tab - 1;
            name = plat::fromUtf8(fields.substr(tab + 1, nameLength).c_str());
        }
        uint32_t type = 0;
        std::vector<uint8_t> before;
        bool had = readValue(key, name, type, before);
        // A value stored beside it saves the hive; both read back as they were.
        const uint8_t stored[] = {'f', 0, 0x0A, 0, '\\', 0, 0x09, 0, 0, 0};
        if (plat::regSetValue(key, u"fuzz\tvalue", plat::REG_TYPE_TEXT, stored, sizeof stored) != 0)
            std::abort();
        uint32_t storedType = 0;
        std::vector<uint8_t> back;
        if (!readValue(key, u"fuzz\tvalue", storedType, back) || storedType != plat::REG_TYPE_TEXT ||
            back != std::vector<uint8_t>(stored, stored + sizeof stored))
            std::abort();
        uint32_t typeAgain = 0;
        std::vector<uint8_t> again;
        bool same = name == u"fuzz\tvalue" ||
                    (readValue(key, name, typeAgain, again) && typeAgain == type && again == before);
        if (had && !same)
            std::abort();
        plat::regCloseKey(key);
    }
    return 0;
}
