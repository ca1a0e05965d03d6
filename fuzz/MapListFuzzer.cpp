// fuzz-libs: peloxmc mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: the "maplist" setting from arbitrary text (UTF-8), read into the region table against a program
// folder that holds the map settings "peloxmap_a.ini" and "peloxmap_b.ini" only. When the list is taken, every
// region's map settings name is one of those, every region key is an offered region, and the current region's
// names become parameters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mbase/HashtableEnumeration.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "peloxmc/MapRegion.h"
#include "peloxmc/PeloxMobileClient.h"
#include "platform/fs/DevicePath.h"

namespace {

struct Runtime {
    Runtime()
    {
        char folder[] = "/tmp/ostrel-maplistfuzz-XXXXXX";
        std::string root = mkdtemp(folder) ? folder : "/tmp";
        folderName() = root;
        plat::setDeviceRoot(root);
        for (const char* name : {"a", "b"})
            std::ofstream(root + "/peloxmap_" + name + ".ini") << "map=" << name << "_map\n";
        System::init();
        UtilContext::create();
        System::setAppDirectory(String(u"\\"));
        app = new PeloxMobileClient;
        app->setResourceSource(nullptr, nullptr);
        std::atexit([] {
            for (const char* name : {"/peloxmap_a.ini", "/peloxmap_b.ini", ""})
                std::remove((folderName() + name).c_str());
        });
    }
    // The folder's name, for the clean-up at exit.
    static std::string& folderName()
    {
        static std::string name;
        return name;
    }
    PeloxMobileClient* app;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    if (size > 1 << 14)
        return 0;
    PeloxMobileClient* app = runtime.app;
    app->regions.clear(true, true);
    delete app->parameters;
    app->parameters = new Properties;
    String list;
    list.fromUTF8(data, static_cast<int>(size));
    app->parameters->setProperty(String(u"maplist"), list);
    const int comma = list.indexOf(u',');
    const String current = comma >= 0 ? list.substring(0, comma) : String(u"a");
    app->parameters->setProperty(String(u"mapregion"), current);
    if (!app->readMapList())
        return 0;
    HashtableEnumeration keys;
    app->regions.keys(keys);
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        const MapRegion* region = static_cast<const MapRegion*>(app->regions.get(key));
        if (!region->mapIniName.equals(u"a") && !region->mapIniName.equals(u"b"))
            std::abort();
        if (!app->config.isRegionAvailable(*key))
            std::abort();
    }
    const MapRegion* chosen = static_cast<const MapRegion*>(app->regions.get(&current));
    const String* ini = app->getParameter(String(u"mapininame"), nullptr);
    if (chosen && (!ini || !ini->equals(&chosen->mapIniName)))
        std::abort();
    return 0;
}
