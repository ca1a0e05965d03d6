// bench-libs: mbase platform
// Properties::load beside a plain std::unordered_map filled from the same settings text by a minimal
// key=value line splitter (no escapes, no continued lines).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "SideBySide.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Properties.h"

namespace {

// A settings file of n entries with a comment every tenth line, as the program's own files look.
std::string settingsText(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) text += "# section " + std::to_string(i / 10) + "\r\n";
        text += "map.layer" + std::to_string(i) + ".url=http://tiles.example/layer/" + std::to_string(i) + "/{z}/{x}/{y}\r\n";
    }
    return text;
}

// Each byte one character, as Properties reads it.
std::u16string widen(const std::string& bytes, size_t begin, size_t end) {
    std::u16string out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) out.push_back(static_cast<unsigned char>(bytes[i]));
    return out;
}

void fillMap(const std::string& text, std::unordered_map<std::u16string, std::u16string>& map) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos && text[pos] != '#' && text[pos] != '!') {
            size_t eq = text.find('=', pos);
            if (eq == std::string::npos || eq > end) eq = end;
            map[widen(text, pos, eq)] = widen(text, eq < end ? eq + 1 : end, end);
        }
        pos = end + 1;
    }
}

void BM_Load(benchmark::State& state) {
    const std::string text = settingsText(static_cast<int>(state.range(0)));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    timeSideBySide(
        state, "unordered_map/ours",
        [&] {
            Properties p;
            ByteArrayInputStream in(bytes, static_cast<int>(text.size()), false);
            Exception* err = nullptr;
            p.load(&in, err);
            delete err;
            benchmark::DoNotOptimize(&p);
        },
        [&] {
            std::unordered_map<std::u16string, std::u16string> map;
            fillMap(text, map);
            benchmark::DoNotOptimize(map.size());
        });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_Load)->Arg(20)->Arg(500);
