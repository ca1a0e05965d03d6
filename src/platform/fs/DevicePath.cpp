// Device root lookup and the mapping of device paths to host paths below it.
#include "platform/fs/DevicePath.h"

#include "platform/text/Utf8.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

std::mutex rootLock;
// Set by setDeviceRoot; it wins over the environment.
bool rootSet = false;
std::string rootFolder;
bool stagedKnown = false;
std::string stagedFolder;

// Drops trailing slashes; the host root itself becomes "".
std::string trimFolder(std::string folder) {
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The root of a staged installation: <X> when the executable sits in <X>/Program Files/Ostrel/, else "".
std::string stagedRoot() {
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

} // namespace

std::string deviceRoot() {
    std::lock_guard<std::mutex> guard(rootLock);
    if (rootSet)
        return rootFolder;
    // Read each time, so that a changed environment takes effect at once.
    const char* env = std::getenv("OSTREL_DEVICE_ROOT");
    if (env && *env)
        return trimFolder(env);
    if (!stagedKnown) {
        stagedFolder = stagedRoot();
        stagedKnown = true;
    }
    return stagedFolder;
}

void setDeviceRoot(const std::string& hostFolder) {
    std::lock_guard<std::mutex> guard(rootLock);
    rootSet = !hostFolder.empty();
    rootFolder = trimFolder(hostFolder);
}

std::string hostPath(const std::string& given) {
    // The host reads a path only up to a zero byte: so does the mapping, or "..\0x" would pass as a name and
    // come out as "..".
    const std::string devicePath = given.substr(0, given.find('\0'));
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
    if (!devicePath)
        return hostPath(std::string());
    return hostPath(length < 0 ? toUtf8(devicePath) : toUtf8(devicePath, static_cast<size_t>(length)));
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
