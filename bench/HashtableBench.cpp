// bench-libs: mbase platform
// Hashtable beside std::unordered_map: put, get and enumeration, both keyed by the same texts.
#include "mbase/Hashtable.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "SideBySide.h"

namespace {

// Short texts "k0", "k1", ...: String's hash keeps them all distinct, so the containers are compared
// rather than the hash (longer texts lose bits: "key0" to "key9999" share only 1010 hash values).
std::vector<std::u16string> makeTexts(int n)
{
    std::vector<std::u16string> texts;
    texts.reserve(n);
    for (int i = 0; i < n; i++) {
        std::string s = "k" + std::to_string(i);
        texts.emplace_back(s.begin(), s.end());
    }
    return texts;
}

std::vector<std::unique_ptr<String>> makeKeys(const std::vector<std::u16string>& texts)
{
    std::vector<std::unique_ptr<String>> keys;
    keys.reserve(texts.size());
    for (const std::u16string& t : texts)
        keys.push_back(std::make_unique<String>(t.c_str()));
    return keys;
}

Object* valueFor(int i)
{
    // Values are never dereferenced; any distinct pointer will do.
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(i + 1) * 16);
}

// Our table and the reference map, both filled with the same n texts and values (the table keyed by String copies).
struct Filled {
    explicit Filled(int n) : texts(makeTexts(n)), keys(makeKeys(texts))
    {
        for (int i = 0; i < n; i++) {
            table.put(keys[i].get(), valueFor(i), false, false);
            map.emplace(texts[i], valueFor(i));
        }
    }
    std::vector<std::u16string> texts;
    std::vector<std::unique_ptr<String>> keys;
    Hashtable table{50, 1.5};
    std::unordered_map<std::u16string, Object*> map;
};

// Filling an empty table.
void BM_Put(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    auto texts = makeTexts(n);
    auto keys = makeKeys(texts);
    timeSideBySide(
        state, "unordered_map/ours",
        [&] {
            Hashtable table(50, 1.5);
            for (int i = 0; i < n; i++)
                table.put(keys[i].get(), valueFor(i), false, false);
            benchmark::DoNotOptimize(table.size());
        },
        [&] {
            std::unordered_map<std::u16string, Object*> map;
            for (int i = 0; i < n; i++)
                map.emplace(texts[i], valueFor(i));
            benchmark::DoNotOptimize(map.size());
        });
    state.SetItemsProcessed(state.iterations() * n);
}

// Looking every key up with an equal but distinct key object, as callers do.
void BM_Get(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    Filled filled(n);
    Hashtable& table = filled.table;
    auto& map = filled.map;
    auto probes = makeKeys(filled.texts);
    auto probeTexts = makeTexts(n);
    timeSideBySide(
        state, "unordered_map/ours",
        [&] {
            for (int i = 0; i < n; i++)
                benchmark::DoNotOptimize(table.get(probes[i].get()));
        },
        [&] {
            for (int i = 0; i < n; i++)
                benchmark::DoNotOptimize(map.find(probeTexts[i]));
        });
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Enumerate(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    Filled filled(n);
    Hashtable& table = filled.table;
    auto& map = filled.map;
    timeSideBySide(
        state, "unordered_map/ours",
        [&] {
            HashtableEnumeration e;
            table.elements(e);
            while (e.hasMoreElements())
                benchmark::DoNotOptimize(e.nextElement());
        },
        [&] {
            for (const auto& entry : map)
                benchmark::DoNotOptimize(entry.second);
        });
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_Put)->Arg(75)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Get)->Arg(75)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Enumerate)->Arg(75)->Arg(1000)->Arg(10000);
