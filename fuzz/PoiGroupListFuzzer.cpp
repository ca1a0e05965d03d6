// fuzz-libs: peloxmc peloxmrc mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: point-of-interest group definitions ("T_POIGROUP_IDS") and a "hidelayers" value from arbitrary
// bytes (UTF-16LE; a 0 unit separates the two). Every group's name and second text are trimmed and hold no
// separator; the groups read from "hidelayers" are hidden and the rest shown; after every other group is switched
// off, the stored value reads back to the same choice (groups of one name share it; a nameless one stays shown).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mbase/String.h"
#include "mbase/System.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/PoiGroup.h"
#include "peloxmc/PoiGroupList.h"

namespace {

bool hasSeparatorOrEdgeBlank(const String& s)
{
    for (int i = 0; i < s.length(); ++i)
        if (s[i] == u',' || s[i] == u'|')
            return true;
    const int last = s.length() - 1;
    return last >= 0 && (s[0] == u' ' || s[0] == u'\t' || s[last] == u' ' || s[last] == u'\t');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        System::init();
        return true;
    }();
    (void)started;
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const size_t zero = units.find(u'\0');
    const std::u16string definition = units.substr(0, zero);
    const std::u16string hidden = zero == std::u16string::npos ? u"" : units.substr(zero + 1);
    PoiGroupList list;
    list.parse(String(definition.c_str()));
    ClientConfig config;
    config.setHideLayers(String(hidden.substr(0, hidden.find(u'\0')).c_str()));
    list.loadSelection(config);
    for (int i = 0; i < list.size(); ++i) {
        PoiGroup* g = list.groupAt(i);
        if (hasSeparatorOrEdgeBlank(g->name) || hasSeparatorOrEdgeBlank(g->second) || g->symbolIds.size() > g->symbolText.length())
            std::abort();
        g->shown = i % 2 == 1;
    }
    std::vector<bool> expected;
    for (int i = 0; i < list.size(); ++i) {
        bool off = false;
        for (int k = 0; k < list.size() && list.groupAt(i)->name.length() > 0; ++k)
            off = off || (!list.groupAt(k)->shown && list.groupAt(k)->name.equals(&list.groupAt(i)->name));
        expected.push_back(!off);
    }
    list.applySelection(config, nullptr);
    list.loadSelection(config);
    for (int i = 0; i < list.size(); ++i)
        if (list.groupAt(i)->shown != expected[i])
            std::abort();
    return 0;
}
