// bench-libs: mbase platform
// Hashtable put, get and enumeration against std::unordered_map, both keyed by the same texts.
#include "mbase/Hashtable.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

void BM_Hashtable_Put(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    auto keys = makeKeys(makeTexts(n));
    for (auto _ : state) {
        Hashtable table(50, 1.5);
        for (int i = 0; i < n; i++)
            table.put(keys[i].get(), valueFor(i), false, false);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_UnorderedMap_Put(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    auto texts = makeTexts(n);
    for (auto _ : state) {
        std::unordered_map<std::u16string, Object*> map;
        for (int i = 0; i < n; i++)
            map.emplace(texts[i], valueFor(i));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Hashtable_Get(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    auto texts = makeTexts(n);
    auto keys = makeKeys(texts);
    // Looked up with equal but distinct key objects, as callers do.
    auto probes = makeKeys(texts);
    Hashtable table(50, 1.5);
    for (int i = 0; i < n; i++)
        table.put(keys[i].get(), valueFor(i), false, false);
    for (auto _ : state) {
        for (int i = 0; i < n; i++)
            benchmark::DoNotOptimize(table.get(probes[i].get()));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_UnorderedMap_Get(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    auto texts = makeTexts(n);
    auto probes = makeTexts(n);
    std::unordered_map<std::u16string, Object*> map;
    for (int i = 0; i < n; i++)
        map.emplace(texts[i], valueFor(i));
    for (auto _ : state) {
        for (int i = 0; i < n; i++)
            benchmark::DoNotOptimize(map.find(probes[i]));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Hashtable_Enumerate(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    auto keys = makeKeys(makeTexts(n));
    Hashtable table(50, 1.5);
    for (int i = 0; i < n; i++)
        table.put(keys[i].get(), valueFor(i), false, false);
    for (auto _ : state) {
        HashtableEnumeration e;
        table.elements(e);
        while (e.hasMoreElements())
            benchmark::DoNotOptimize(e.nextElement());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_UnorderedMap_Enumerate(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    auto texts = makeTexts(n);
    std::unordered_map<std::u16string, Object*> map;
    for (int i = 0; i < n; i++)
        map.emplace(texts[i], valueFor(i));
    for (auto _ : state) {
        for (const auto& entry : map)
            benchmark::DoNotOptimize(entry.second);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_Hashtable_Put)->Arg(75)->Arg(1000)->Arg(10000);
BENCHMARK(BM_UnorderedMap_Put)->Arg(75)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Hashtable_Get)->Arg(75)->Arg(1000)->Arg(10000);
BENCHMARK(BM_UnorderedMap_Get)->Arg(75)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Hashtable_Enumerate)->Arg(75)->Arg(1000)->Arg(10000);
BENCHMARK(BM_UnorderedMap_Enumerate)->Arg(75)->Arg(1000)->Arg(10000);
