// bench-libs: peloxmc mwt mawt bitmapgraphics mutil mzip mbase platform
// Loading a 2,000-entry dictionary of interface texts and translating 500 skin values through it, beside a plain
// split of the same file into a std::unordered_map and the same substitutions done on std::u16string (no escapes,
// UTF-8 decoded by the platform's decoder).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "SideBySide.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "peloxmc/DictionaryProperties.h"
#include "platform/text/Utf8.h"

namespace {

// Keys in the style of the skins' ("BTN_ROUTE_0", "MSG_SEARCH_9"): a kind, a subject and the entry's number.
std::string keyName(int i)
{
    static const char* const kinds[] = {"BTN", "MSG", "LBL", "TTL", "ERR", "HLP", "MNU", "TIP"};
    static const char* const subjects[] = {"ROUTE", "SEARCH", "MAP",  "GPS",  "BOOKMARK", "SETTINGS", "TRAFFIC", "ADDRESS",
                                           "CITY",  "STREET", "POI",  "ZOOM", "LAYER",    "SEND",     "CALL",    "INFO"};
    return std::string(kinds[i % 8]) + "_" + subjects[(i / 8) % 16] + "_" + std::to_string(i);
}

// "KEY";"text n" lines, every fifth with a two- or three-byte character, every seventh with an escape.
std::string dictionaryText(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += "\"" + keyName(i) + "\";\"Text number " + std::to_string(i);
        if (i % 5 == 0)
            text += i % 10 == 0 ? " \xc3\xbc" : " \xe2\x82\xac";
        if (i % 7 == 0)
            text += "\\nline";
        text += "\"\r\n";
    }
    return text;
}

// Skin values naming one key each (every third with "L1:"), of which every tenth is unknown.
std::vector<std::pair<std::string, std::string>> skinValues(int n, int keys)
{
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < n; ++i) {
        const int key = i % 10 == 9 ? keys + i : (i * 37) % keys;
        values.emplace_back("LABEL_" + std::to_string(i),
                            "font:10|" + std::string(i % 3 == 0 ? "[L1:" : "[") + keyName(key) + "]|left");
    }
    return values;
}

using Map = std::unordered_map<std::u16string, std::u16string>;

void splitInto(const std::string& text, Map& map)
{
    size_t pos = 0;
    while (true) {
        size_t k0 = text.find('"', pos);
        if (k0 == std::string::npos)
            return;
        size_t k1 = text.find('"', k0 + 1);
        size_t t0 = text.find('"', k1 + 1);
        size_t t1 = text.find('"', t0 + 1);
        if (t1 == std::string::npos)
            return;
        map[plat::fromUtf8(text.data() + k0 + 1, k1 - k0 - 1)] = plat::fromUtf8(text.data() + t0 + 1, t1 - t0 - 1);
        pos = t1 + 1;
    }
}

void translateMap(const Map& dictionary, Map& skin)
{
    for (auto& entry : skin) {
        std::u16string& value = entry.second;
        size_t open = value.find(u'[');
        while (open != std::u16string::npos) {
            size_t close = value.find(u']', open + 1);
            if (close == std::u16string::npos)
                break;
            std::u16string name = value.substr(open + 1, close - open - 1);
            if (name.compare(0, 3, u"L1:") == 0)
                name.erase(0, 3);
            auto found = dictionary.find(name);
            if (found == dictionary.end()) {
                open = value.find(u'[', open + 1);
                continue;
            }
            value.replace(open, close - open + 1, found->second);
            open = value.find(u'[', open + found->second.size());
        }
    }
}

void BM_LoadAndTranslate(benchmark::State& state)
{
    const std::string text = dictionaryText(2000);
    const auto values = skinValues(500, 2000);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    timeSideBySide(
        state, "unordered_map/ours",
        [&] {
            DictionaryProperties dictionary;
            ByteArrayInputStream in(bytes, static_cast<int>(text.size()), false);
            Exception* err = nullptr;
            dictionary.loadCsv(&in, err);
            delete err;
            Properties skin;
            for (const auto& v : values)
                skin.setProperty(String(v.first.c_str()), String(v.second.c_str()));
            dictionary.translate(&skin);
            benchmark::DoNotOptimize(&skin);
        },
        [&] {
            Map dictionary;
            splitInto(text, dictionary);
            Map skin;
            for (const auto& v : values)
                skin[plat::fromUtf8(v.first.c_str())] = plat::fromUtf8(v.second.c_str());
            translateMap(dictionary, skin);
            benchmark::DoNotOptimize(skin.size());
        });
}

}  // namespace

BENCHMARK(BM_LoadAndTranslate);
