// fuzz-libs: peloxmc mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: the installation id file "peloxmcid" holding arbitrary bytes. The id read is always "m" and nine
// digits; the file's own id only when the file is exactly its stored form (22 bytes of UTF-16LE with the
// terminator), and afterwards the file holds the id in that form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "mbase/String.h"
#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "peloxmc/PeloxMobileClient.h"
#include "platform/fs/DevicePath.h"

namespace {

struct Runtime {
    Runtime()
    {
        char folder[] = "/tmp/ostrel-idfuzz-XXXXXX";
        root = mkdtemp(folder) ? folder : "/tmp";
        folderName() = root;
        plat::setDeviceRoot(root);
        System::init();
        UtilContext::create();
        System::setUserDirectory(String(u"\\"));
        app = new PeloxMobileClient;
        std::atexit([] {
            for (const char* name : {"/peloxmcid", "/peloxmcid.tmp", ""})
                std::remove((folderName() + name).c_str());
        });
    }
    // The folder's name, for the clean-up at exit.
    static std::string& folderName()
    {
        static std::string name;
        return name;
    }
    std::string root;
    PeloxMobileClient* app;
};

bool idForm(const String& id)
{
    if (id.length() != 10 || id[0] != u'm')
        return false;
    for (int i = 1; i < 10; ++i)
        if (id[i] < u'0' || id[i] > u'9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    const std::string path = runtime.root + "/peloxmcid";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    String id;
    runtime.app->loadInstallationId(id);
    if (!idForm(id))
        std::abort();
    std::string stored;
    for (int i = 0; i < 10; ++i) {
        stored += static_cast<char>(id[i]);
        stored += '\0';
    }
    stored += std::string(2, '\0');
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input == stored)
        return 0;
    if (size == 22 && input.compare(0, 20, stored, 0, 20) == 0 && input[20] == 0 && input[21] == 0)
        return 0;
    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after != stored)
        std::abort();
    return 0;
}
