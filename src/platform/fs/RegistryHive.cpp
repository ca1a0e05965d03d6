// The system registry, kept as a text file in the device root: open keys, query values, save writes atomically.
#include "platform/fs/RegistryHive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/fs/DevicePath.h"
#include "platform/text/CharClass.h"
#include "platform/text/Utf8.h"

namespace plat {
namespace {

struct Value {
    std::u16string key;
    std::u16string name;
    uint32_t type;
    std::vector<uint8_t> data;
};

// What the hive file holds: every declared key path and every value.
struct Contents {
    std::vector<std::u16string> keys;
    std::vector<Value> values;
};

struct Hive {
    std::mutex lock;
    std::unordered_map<RegKey, std::u16string> open;
    RegKey nextKey = 0x1000;
};

Hive& hive() {
    static Hive* h = new Hive;
    return *h;
}

const char16_t* rootName(RegKey root) {
    switch (root) {
    case REG_ROOT_CLASSES: return u"HKEY_CLASSES_ROOT";
    case REG_ROOT_CURRENT_USER: return u"HKEY_CURRENT_USER";
    case REG_ROOT_LOCAL_MACHINE: return u"HKEY_LOCAL_MACHINE";
    case REG_ROOT_USERS: return u"HKEY_USERS";
    default: return nullptr;
    }
}

std::u16string folded(const std::u16string& s) {
    std::u16string out(s);
    for (char16_t& c : out) c = toLower(c);
    return out;
}

bool sameText(const std::u16string& a, const std::u16string& b) { return folded(a) == folded(b); }

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        // A return left as it is would be taken for part of the line end.
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text value's bytes: its UTF-16 units and a terminator.
std::vector<uint8_t> textBytes(std::u16string s) {
    s.push_back(0);
    std::vector<uint8_t> bytes(s.size() * 2);
    memcpy(bytes.data(), s.data(), bytes.size());
    return bytes;
}

std::u16string bytesText(const uint8_t* data, size_t size) {
    std::u16string s(size / 2, u'\0');
    if (!s.empty()) memcpy(&s[0], data, s.size() * 2);
    return s;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Reads the hive into hiveFile; malformed lines are skipped. A missing hive is an empty one; false when the hive
// is there but cannot be read whole, so that no save takes its few readable lines (or none) for all of it.
bool load(Contents& hiveFile) {
    FILE* f = fopen(registryHivePath().c_str(), "rb");
    if (!f) return errno == ENOENT;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool whole = !ferror(f);
    fclose(f);
    if (!whole) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = splitTabs(line);
        std::u16string key = fromUtf8(fields[0].c_str());
        hiveFile.keys.push_back(key);
        if (fields.size() < 4) continue;
        Value v{key, fromUtf8(unescape(fields[1]).c_str()), (uint32_t)strtoul(fields[2].c_str(), nullptr, 10), {}};
        const std::string& data = fields[3];
        if (v.type == REG_TYPE_TEXT) {
            v.data = textBytes(fromUtf8(unescape(data).c_str()));
        } else if (v.type == REG_TYPE_NUMBER) {
            // Numbers may be written signed or unsigned.
            int32_t number = (int32_t)(uint32_t)strtoll(data.c_str(), nullptr, 10);
            v.data.resize(4);
            memcpy(v.data.data(), &number, 4);
        } else {
            for (size_t i = 0; i + 1 < data.size(); i += 2) {
                int hi = hexDigit(data[i]), lo = hexDigit(data[i + 1]);
                if (hi < 0 || lo < 0) break;
                v.data.push_back((uint8_t)(hi << 4 | lo));
            }
        }
        hiveFile.values.push_back(std::move(v));
    }
    return true;
}

// The hive as far as it can be read: what the reading calls look at.
Contents loaded() {
    Contents hiveFile;
    load(hiveFile);
    return hiveFile;
}

bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool save(const Contents& hiveFile) {
    const std::vector<std::u16string>& keys = hiveFile.keys;
    const std::vector<Value>& values = hiveFile.values;
    std::string text;
    std::vector<std::u16string> written;
    for (const std::u16string& k : keys) {
        // Keys without values keep a line of their own, once.
        bool listed = false;
        for (const Value& v : values) listed = listed || sameText(v.key, k);
        for (const std::u16string& w : written) listed = listed || sameText(w, k);
        if (listed) continue;
        written.push_back(k);
        text += toUtf8(k.c_str()) + "\n";
    }
    for (const Value& v : values) {
        text += toUtf8(v.key.c_str()) + "\t" + escape(toUtf8(v.name.c_str())) + "\t" + std::to_string(v.type) + "\t";
        if (v.type == REG_TYPE_TEXT) {
            text += escape(toUtf8(bytesText(v.data.data(), v.data.size()).c_str()));
        } else if (v.type == REG_TYPE_NUMBER && v.data.size() == 4) {
            int32_t number;
            memcpy(&number, v.data.data(), 4);
            text += std::to_string(number);
        } else {
            static const char digits[] = "0123456789abcdef";
            for (uint8_t b : v.data) {
                text += digits[b >> 4];
                text += digits[b & 15];
            }
        }
        text += "\n";
    }
    std::string path = registryHivePath();
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == (ssize_t)text.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // Replacing the hive is what a save means; the rename makes it all-or-nothing.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Until the folder reaches the disc, a power loss may bring the old hive back after the write has answered.
    return syncFolder(deviceRoot());
}

// Holds the hive's lock file locked for a read-change-write, against writers in other processes (the intro program,
// the gesture library in the client): without it two of them read the same hive and the later rename drops the
// other's change. A writer that holds it for longer than WRITE_LOCK_WAIT_MS is not waited for: the write fails.
class WriteLock {
public:
    static constexpr int WRITE_LOCK_WAIT_MS = 2000;

    WriteLock() {
        fd = ::open((registryHivePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WRITE_LOCK_WAIT_MS);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                held = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= end)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~WriteLock() {
        if (fd >= 0)
            ::close(fd);  // releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool isHeld() const { return held; }

private:
    int fd = -1;
    bool held = false;
};

// The full path of a key handle, or false for an unknown handle. Called with the lock held.
bool keyPath(Hive& h, RegKey key, std::u16string& path) {
    if (const char16_t* root = rootName(key)) {
        path = root;
        return true;
    }
    auto it = h.open.find(key);
    if (it == h.open.end()) return false;
    path = it->second;
    return true;
}

// The full path of subKey (trailing separators dropped) below the key handle parent. Answers -1 for an unknown
// handle, 1 when subKey named a key below parent, 0 when the path is parent's own. Called with the lock held.
int subKeyPath(Hive& h, RegKey parent, const MCHAR* subKey, std::u16string& path) {
    if (!keyPath(h, parent, path)) return -1;
    std::u16string sub = subKey ? subKey : u"";
    while (!sub.empty() && sub.back() == u'\\') sub.pop_back();
    if (sub.empty()) return 0;
    path += u"\\" + sub;
    return 1;
}

bool keyExists(const std::u16string& path, const std::vector<std::u16string>& keys) {
    std::u16string want = folded(path);
    for (const std::u16string& k : keys) {
        std::u16string have = folded(k);
        if (have == want || (have.size() > want.size() && have.compare(0, want.size(), want) == 0 &&
                             have[want.size()] == u'\\'))
            return true;
    }
    return false;
}

}  // namespace

std::string registryHivePath() { return deviceRoot() + "/registry.txt"; }

int regOpenKey(RegKey parent, const MCHAR* subKey, uint32_t access, RegKey& key) {
    key = 0;
    Hive& h = hive();
    std::lock_guard<std::mutex> held(h.lock);
    std::u16string path;
    const int below = subKeyPath(h, parent, subKey, path);
    if (below < 0) return REG_ERROR_INVALID_HANDLE;
    // The root keys always exist; others only when the hive names them or a key below them.
    if (below || !rootName(parent)) {
        if (!keyExists(path, loaded().keys)) return REG_ERROR_NOT_FOUND;
    }
    key = h.nextKey++;
    h.open.emplace(key, path);
    return 0;
}

int regCreateKey(RegKey parent, const MCHAR* subKey, RegKey& key) {
    key = 0;
    Hive& h = hive();
    std::lock_guard<std::mutex> held(h.lock);
    std::u16string path;
    const int below = subKeyPath(h, parent, subKey, path);
    if (below < 0) return REG_ERROR_INVALID_HANDLE;
    if (below || !rootName(parent)) {
        WriteLock writing;
        Contents hiveFile;
        if (!writing.isHeld() || !load(hiveFile)) return REG_ERROR_WRITE;
        if (!keyExists(path, hiveFile.keys)) {
            hiveFile.keys.push_back(path);
            if (!save(hiveFile)) return REG_ERROR_WRITE;
        }
    }
    key = h.nextKey++;
    h.open.emplace(key, path);
    return 0;
}

int regCloseKey(RegKey key) {
    if (rootName(key)) return 0;
    Hive& h = hive();
    std::lock_guard<std::mutex> held(h.lock);
    return h.open.erase(key) ? 0 : REG_ERROR_INVALID_HANDLE;
}

int regQueryValue(RegKey key, const MCHAR* name, uint32_t* type, uint8_t* data, uint32_t* size) {
    Hive& h = hive();
    std::lock_guard<std::mutex> held(h.lock);
    std::u16string path;
    if (!keyPath(h, key, path)) return REG_ERROR_INVALID_HANDLE;
    std::u16string wanted = name ? name : u"";
    for (const Value& v : loaded().values) {
        if (!sameText(v.key, path) || !sameText(v.name, wanted)) continue;
        if (type) *type = v.type;
        uint32_t have = (uint32_t)v.data.size();
        if (data) {
            if (!size || *size < have) {
                if (size) *size = have;
                return REG_ERROR_MORE_DATA;
            }
            if (have) memcpy(data, v.data.data(), have);
        }
        if (size) *size = have;
        return 0;
    }
    return REG_ERROR_NOT_FOUND;
}

int regSetValue(RegKey key, const MCHAR* name, uint32_t type, const uint8_t* data, uint32_t size) {
    Hive& h = hive();
    std::lock_guard<std::mutex> held(h.lock);
    std::u16string path;
    if (!keyPath(h, key, path)) return REG_ERROR_INVALID_HANDLE;
    WriteLock writing;
    Contents hiveFile;
    if (!writing.isHeld() || !load(hiveFile)) return REG_ERROR_WRITE;
    std::u16string valueName = name ? name : u"";
    std::vector<uint8_t> bytes(data, data + size);
    // Kept as text up to its terminator.
    if (type == REG_TYPE_TEXT) bytes = textBytes(bytesText(data, size).c_str());
    bool replaced = false;
    for (Value& v : hiveFile.values) {
        if (!sameText(v.key, path) || !sameText(v.name, valueName)) continue;
        v.type = type;
        v.data = bytes;
        replaced = true;
    }
    if (!replaced) hiveFile.values.push_back({path, valueName, type, bytes});
    return save(hiveFile) ? 0 : REG_ERROR_WRITE;
}

}  // namespace plat
