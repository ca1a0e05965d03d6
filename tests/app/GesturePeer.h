// The gesture library's stand-ins built beside the tests: staged below the device root under the library's device
// name, and their recorded calls read back through a handle of the test's own.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/Library.h"
#include "support/TempDir.h"

namespace gesturepeer {

// Copies the stand-in built at hostFile to the device file relative (below the root), as libX.so for X.dll.
inline bool stage(TempDir& root, const char* hostFile, const std::string& relative)
{
    std::ifstream in(hostFile, std::ios::binary);
    if (!in)
        return false;
    root.write(relative, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return true;
}

// A handle of the test's own on a staged stand-in: it stays loaded while the program frees its handle, so its
// record outlives the program's use of it.
class Record {
public:
    explicit Record(const MCHAR* deviceName) : module(plat::loadLibrary(deviceName)) {}
    ~Record()
    {
        if (module)
            plat::freeLibrary(module);
    }
    bool loaded() const { return module != 0; }
    std::string calls() const
    {
        auto read = reinterpret_cast<const char* (*)()>(plat::findLibrarySymbol(module, "gesturePeerCalls"));
        return read ? read() : "(no record)";
    }
    void clear() const
    {
        if (auto wipe = reinterpret_cast<void (*)()>(plat::findLibrarySymbol(module, "gesturePeerClear")))
            wipe();
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

private:
    MUWORD module;
};

} // namespace gesturepeer
