// fuzz-libs: peloxmc pelox peloxmrc mtiles mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: the proximity-search panels' layer lists from arbitrary text. The input is a layer-name dictionary,
// a 0 byte, then a "|"-separated ids text. The panel's layer table is walked as the panel does with the
// dictionary's values as names, then every token of the ids text is added under one name. Every ids text joined
// holds each id once as a whole "|"-separated id, each walked id that has a name stands in its name's text, and the
// name table has one entry per name; the ids text splits into numbers that join and split again unchanged, and
// holds each of its own tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Integer.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/DictionaryProperties.h"
#include "peloxmc/PSInputPanel.h"

namespace {

std::vector<std::u16string> tokens(const String& text)
{
    std::vector<std::u16string> out;
    std::u16string all(text.c_str(), static_cast<size_t>(text.length()));
    size_t start = 0;
    for (;;) {
        const size_t end = all.find(u'|', start);
        out.push_back(all.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            return out;
        start = end + 1;
    }
}

void checkJoined(const String& ids)
{
    std::set<std::u16string> seen;
    for (const std::u16string& t : tokens(ids))
        if (!seen.insert(t).second)
            std::abort();
}

std::vector<int> numbers(Vector* list)
{
    std::vector<int> out;
    for (int i = 0; list && i < list->size(); ++i) {
        const int value = static_cast<Integer*>(list->elementAt(i))->intValue();
        if (value < 0)
            std::abort();
        out.push_back(value);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    size_t cut = 0;
    while (cut < size && data[cut] != 0)
        ++cut;
    DictionaryProperties* dictionary = new DictionaryProperties;
    ByteArrayInputStream in(data, static_cast<int>(cut), false);
    Exception* err = nullptr;
    dictionary->loadCsv(&in, err);
    delete err;
    String ids;
    if (cut < size)
        ids.fromUTF8(data + cut + 1, static_cast<int>(size - cut - 1));

    PSInputPanel panel;
    panel.dictionary = dictionary;
    for (int i = PSInputPanel::LAYER_COUNT - 1; i >= 0; --i) {
        const String id = Integer::toString(PSInputPanel::LAYER_IDS[i]);
        panel.addLayer(dictionary->getProperty(id), id, panel.serviceLayers, &panel.layerNames);
    }
    const String extra(u"extra");
    for (const std::u16string& t : tokens(ids))
        panel.addLayer(&extra, String(t.c_str()), panel.serviceLayers, &panel.layerNames);

    if (panel.layerNames.size() != panel.serviceLayers.size())
        std::abort();
    HashtableEnumeration names;
    panel.serviceLayers.keys(names);
    while (names.hasMoreElements()) {
        const String* name = static_cast<const String*>(names.nextElement());
        checkJoined(*static_cast<const String*>(panel.serviceLayers.get(name)));
    }
    for (int i = 0; i < PSInputPanel::LAYER_COUNT; ++i) {
        const String id = Integer::toString(PSInputPanel::LAYER_IDS[i]);
        const String* name = dictionary->getProperty(id);
        if (name && !PSInputPanel::hasId(*static_cast<const String*>(panel.serviceLayers.get(name)), id))
            std::abort();
    }

    for (const std::u16string& t : tokens(ids))
        if (!PSInputPanel::hasId(ids, String(t.c_str())))
            std::abort();
    Vector* split = PSInputPanel::splitIds(&ids);
    const std::vector<int> first = numbers(split);
    if (first.size() > tokens(ids).size())
        std::abort();
    String joined;
    for (size_t i = 0; i < first.size(); ++i)
        joined += (i ? String(u"|") : String()) + Integer::toString(first[i]);
    Vector* again = PSInputPanel::splitIds(&joined);
    if (numbers(again) != first)
        std::abort();
    for (Vector* v : {split, again}) {
        v->removeAllElements(true);
        delete v;
    }
    if (PSInputPanel::splitIds(nullptr))
        std::abort();
    return 0;
}
