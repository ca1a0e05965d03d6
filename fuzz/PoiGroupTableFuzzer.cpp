// fuzz-libs: peloxmc peloxmrc mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: what the groups dialog and the settings dialog read from outside, from arbitrary bytes: group
// definitions ("T_POIGROUP_IDS") and a "hidelayers" value as UTF-16LE text (each ended by a 0 unit), then the rest as
// the session identifier file "peloxmc_sid". Every symbol id gives a symbol number of 0 to 32767 exactly when it is
// one to five decimal digits of at most that value, else none; the choice sends every layer id once, the hidden
// groups' ones disabled first; the identifier read holds at most 59 units, none of them 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzTempDir.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mutil/Listener.h"
#include "mutil/UtilContext.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/PoiGroup.h"
#include "peloxmc/PoiGroupList.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/TextFileSetting.h"
#include "peloxmrc/PeloxMLC.h"
#include "platform/fs/DevicePath.h"
#include "protocol/MGeneric.h"

namespace {

struct Runtime {
    Runtime() : root(fuzztemp::ownFolder("ostrel-poifuzz").string())
    {
        plat::setDeviceRoot(root);
        System::init();
        UtilContext::create();
        System::setUserDirectory(String(u"\\"));
    }
    std::string root;
};

// Counts the layer ids of each switch, in order.
class Switches : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD w2, MWORD, MWORD, MWORD, MWORD) override
    {
        MGeneric* envelope = reinterpret_cast<MGeneric*>(w2);
        MGeneric* command = envelope->getMGENERIC(3);
        controls.push_back(String(command->getSTRING(0)));
        counts.push_back(command->getARRLength(1));
        delete envelope;
        return 0;
    }
    std::vector<String> controls;
    std::vector<int> counts;
};

// The symbol number an id names, read digit by digit apart from the table: -1 when it names none.
long expectedNumber(const String& id)
{
    if (id.length() < 1 || id.length() > 5)
        return -1;
    std::string digits;
    for (int i = 0; i < id.length(); ++i) {
        if (id[i] < u'0' || id[i] > u'9')
            return -1;
        digits += static_cast<char>(id[i]);
    }
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    return value <= 32767 ? value : -1;
}

// The next UTF-16LE text up to a 0 unit (or the end); pos moves past it.
std::u16string nextText(const uint8_t* data, size_t size, size_t& pos)
{
    std::u16string text;
    while (pos + 1 < size) {
        const char16_t unit = static_cast<char16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    size_t pos = 0;
    const std::u16string definition = nextText(data, size, pos);
    const std::u16string hidden = nextText(data, size, pos);

    PoiGroupList groups;
    groups.parse(String(definition.c_str()));
    int shownIds = 0, hiddenIds = 0;
    ClientConfig config;
    config.setHideLayers(String(hidden.c_str()));
    groups.loadSelection(config);
    for (int i = 0; i < groups.size(); ++i) {
        PoiGroup* group = groups.groupAt(i);
        for (int k = 0; k < group->symbolIds.size(); ++k) {
            const String& id = *static_cast<String*>(group->symbolIds.elementAt(k));
            if (PoiGroupTable::symbolNumber(id) != expectedNumber(id))
                std::abort();
        }
        (group->shown ? shownIds : hiddenIds) += group->layerIds.size();
    }
    PeloxMLC commands(nullptr);
    Switches sent;
    commands.setListener(&sent, true);
    groups.applySelection(config, &commands);
    commands.setListener(&sent, false);
    std::vector<String> controls;
    std::vector<int> counts;
    if (hiddenIds > 0) {
        controls.push_back(String(u"DISABLE"));
        counts.push_back(hiddenIds);
    }
    if (shownIds > 0) {
        controls.push_back(String(u"ENABLE"));
        counts.push_back(shownIds);
    }
    if (sent.counts != counts || sent.controls.size() != controls.size())
        std::abort();
    for (size_t i = 0; i < controls.size(); ++i)
        if (!sent.controls[i].equals(&controls[i]))
            std::abort();

    {
        std::ofstream out(runtime.root + "/peloxmc_sid", std::ios::binary | std::ios::trunc);
        if (pos < size)
            out.write(reinterpret_cast<const char*>(data + pos), static_cast<std::streamsize>(size - pos));
    }
    const String identifier = TextFileSetting(String(u"peloxmc_sid")).read();
    if (identifier.length() > 59)
        std::abort();
    for (int i = 0; i < identifier.length(); ++i)
        if (identifier[i] == 0)
            std::abort();
    return 0;
}
