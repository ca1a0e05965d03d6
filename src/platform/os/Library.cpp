// Libraries of the device: "X.dll" is the shared object libX.so in the folder its device path names.
#include "platform/os/Library.h"

#include <dlfcn.h>

#include <string>

#include "platform/fs/DevicePath.h"
#include "platform/os/Module.h"

namespace plat {

MUWORD loadLibrary(const MCHAR* deviceName)
{
    if (!deviceName || !*deviceName)
        return 0;
    std::u16string name(deviceName);
    if (name.find(u'\\') == std::u16string::npos) {
        // A bare name lies beside the program.
        std::u16string program = modulePath();
        size_t slash = program.rfind(u'\\');
        name = (slash == std::u16string::npos ? std::u16string(u"\\") : program.substr(0, slash + 1)) + name;
    }
    std::string path = hostPath(name.c_str(), (int)name.size());
    size_t slash = path.rfind('/');
    std::string file = path.substr(slash + 1);
    size_t dot = file.rfind('.');
    if (dot != std::string::npos && (file.substr(dot) == ".dll" || file.substr(dot) == ".DLL"))
        file = file.substr(0, dot);
    path = path.substr(0, slash + 1) + "lib" + file + ".so";
    return (MUWORD)dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findLibrarySymbol(MUWORD library, const char* name)
{
    return library && name ? dlsym((void*)library, name) : nullptr;
}

bool freeLibrary(MUWORD library) { return library && dlclose((void*)library) == 0; }

}  // namespace plat
