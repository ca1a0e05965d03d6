// Device root lookup and the mapping of device paths to host paths below it.
#include "platform/fs/DevicePath.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

std::mutex rootLock;
bool rootKnown = false;
std::string rootFolder;

// Drops trailing slashes; the host root itself becomes "".
std::string trimFolder(std::string folder) {
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string findRoot() {
    const char* env = std::getenv("OSTREL_DEVICE_ROOT");
    if (env && *env)
        return trimFolder(env);
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return "";
    std::string path(exe, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    std::string folder = path.substr(0, slash);
    static const std::string staged = "/Program Files/Ostrel";
    if (folder.size() >= staged.size() && folder.compare(folder.size() - staged.size(), staged.size(), staged) == 0)
        return folder.substr(0, folder.size() - staged.size());
    return "";
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(const MCHAR* text, int length) {
    std::string out;
    if (!text)
        return out;
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    out.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace

std::string deviceRoot() {
    std::lock_guard<std::mutex> guard(rootLock);
    if (!rootKnown) {
        rootFolder = findRoot();
        rootKnown = true;
    }
    return rootFolder;
}

void setDeviceRoot(const std::string& hostFolder) {
    std::lock_guard<std::mutex> guard(rootLock);
    if (hostFolder.empty()) {
        rootKnown = false;
        rootFolder.clear();
        return;
    }
    rootFolder = trimFolder(hostFolder);
    rootKnown = true;
}

std::string hostPath(const std::string& devicePath) {
    size_t start = 0;
    // A drive prefix stands for the root: the device has one volume.
    if (devicePath.size() >= 2 && devicePath[1] == ':')
        start = 2;
    // Names are resolved lexically and ".." stops at the root, so no device path leads out of it.
    std::vector<std::string> names;
    size_t i = start;
    while (i <= devicePath.size()) {
        size_t end = devicePath.find_first_of("\\/", i);
        if (end == std::string::npos)
            end = devicePath.size();
        std::string name = devicePath.substr(i, end - i);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        i = end + 1;
    }
    std::string out = deviceRoot();
    if (names.empty())
        return out.empty() ? "/" : out;
    for (const std::string& name : names) {
        out += '/';
        out += name;
    }
    return out;
}

std::string hostPath(const MCHAR* devicePath, int length) {
    return hostPath(toUtf8(devicePath, length));
}

std::string devicePath(const std::string& hostPath) {
    std::string root = deviceRoot();
    if (!root.empty()) {
        if (hostPath.compare(0, root.size(), root) != 0)
            return "";
        if (hostPath.size() > root.size() && hostPath[root.size()] != '/')
            return "";
    }
    std::string rest = hostPath.substr(root.size());
    std::string out;
    bool pendingSeparator = true;
    for (char c : rest) {
        if (c == '/') {
            pendingSeparator = true;
            continue;
        }
        if (pendingSeparator)
            out += '\\';
        pendingSeparator = false;
        out += c;
    }
    return out.empty() ? "\\" : out;
}

} // namespace plat
