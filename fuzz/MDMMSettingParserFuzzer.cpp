// fuzz-libs: peloxmc
// Fuzz target: dynamic map settings lines (the input cut at new lines, one character per byte as the settings loader
// gives them) read by MDMMSettingParser one after the other: an accepted line keeps its update interval below 600
// and at most 100 layer ids, never names the node "node", and a refused one leaves a cleared record; each accepted
// line then becomes an entry whose full name is made under a prefix in every name mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/String.h"
#include "peloxmc/MDMMSettingParser.h"
#include "peloxmc/MDMapEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    MDMMSettingParser parser;
    const String prefix(u"base");
    size_t start = 0;
    while (start <= size) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        String line;
        for (size_t i = start; i < end; ++i) line.append(static_cast<MCHAR>(data[i]));
        start = end + 1;
        bool accepted = parser.parse(line);
        if (parser.layerCount < 0 || parser.layerCount > MDMMSettingParser::MAX_LAYERS) std::abort();
        if (!accepted) {
            if (parser.layerCount != 0 || parser.mapName.length() != 0 || parser.nodeName.length() != 0) std::abort();
            continue;
        }
        if (parser.updateInterval >= MDMMSettingParser::MAX_INTERVAL) std::abort();
        if (parser.nodeName.equalsIgnoreCase(u"node")) std::abort();
        if (parser.mapName.length() > line.length() || parser.nodeName.length() > line.length()) std::abort();
        MDMapEntry entry(parser.mapName, parser.nameMode, 1975, parser.enabled);
        for (int i = 0; i < parser.layerCount; ++i)
            if (!entry.findLayer(parser.layerIds[i])) entry.addLayer(parser.layerIds[i]);
        String full = entry.fullName(prefix);
        int expected = parser.mapName.length() + (parser.nameMode == 1 || parser.nameMode == 2 ? 5 : 0);
        if (full.length() != expected) std::abort();
    }
    return 0;
}
