// bench-libs: pelox mbase platform fmt::fmt
// Route rows as the route description shows them: each row's distance text and its instruction with the tags
// resolved (a street tag and a length tag), beside libfmt writing the same numbers to the same digits into the
// same texts from the row's parts.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "SideBySide.h"
#include "mbase/String.h"
#include "pelox/MarkupFormatter.h"
#include "pelox/UnitSystem.h"

namespace {

struct Row {
    float metres;
    std::string street;
    int lengthMetres;  // the length tag's value, written "<km>.<tenth> km"
    String markup;
};

// Distances over every branch of the text: metres, kilometres with hundredths, rounded kilometres.
std::vector<Row> routeRows(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) {
        Row row;
        row.metres = static_cast<float>((i * 7919) % 250000) + 0.25f * static_cast<float>(i % 4);
        row.street = "Street " + std::to_string(i);
        row.lengthMetres = (i % 300) * 100;
        std::string text = "Turn left onto <PLX_STREET>" + row.street + "</PLX_STREET> after <PLX_LENGTH>" +
                           std::to_string(row.lengthMetres / 1000) + "." + std::to_string(row.lengthMetres / 100 % 10) +
                           " km</PLX_LENGTH>";
        row.markup = String(text.c_str());
        rows.push_back(std::move(row));
    }
    return rows;
}

// The same rounding and cutting as the route texts, the digits written by libfmt.
int roundSignificant(float value) {
    int scale = 1;
    while (value > 999.0f) {
        value = static_cast<float>(value * 0.1);
        scale *= 10;
    }
    return static_cast<int>(value + 0.5) * scale;
}

void formatDistance(fmt::memory_buffer& out, float metres) {
    if (metres < 1000) {
        fmt::format_to(std::back_inserter(out), "{}m", roundSignificant(metres));
        return;
    }
    const int whole = static_cast<int>(static_cast<double>(metres) / 1000);
    if (whole > 100) {
        fmt::format_to(std::back_inserter(out), "{}km", roundSignificant(static_cast<float>(whole)));
        return;
    }
    const int hundredths = static_cast<int>((metres - static_cast<double>(whole) * 1000) * 100 / 1000);
    fmt::format_to(std::back_inserter(out), "{}.{:02}km", whole, hundredths);
}

void formatRow(fmt::memory_buffer& distance, fmt::memory_buffer& instruction, const Row& row) {
    formatDistance(distance, row.metres);
    fmt::memory_buffer length;
    formatDistance(length, static_cast<float>(row.lengthMetres));
    fmt::format_to(std::back_inserter(instruction), "Turn left onto {} after {}", row.street,
                   fmt::string_view(length.data(), length.size()));
}

std::string narrow(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out += static_cast<char>(s[i]);
    return out;
}

void BM_RouteRows(benchmark::State& state) {
    const std::vector<Row> rows = routeRows(static_cast<int>(state.range(0)));
    const UnitSystem units(0);
    for (const Row& row : rows) {
        String instruction;
        MarkupFormatter::format(row.markup, instruction, 0, true);
        fmt::memory_buffer distance, reference;
        formatRow(distance, reference, row);
        if (narrow(units.formatDistance(row.metres)) != fmt::to_string(distance) ||
            narrow(instruction) != fmt::to_string(reference)) {
            state.SkipWithError("the two sides write different texts");
            return;
        }
    }
    timeSideBySide(
        state, "fmt/ours",
        [&] {
            for (const Row& row : rows) {
                String distance = units.formatDistance(row.metres);
                String instruction;
                MarkupFormatter::format(row.markup, instruction, 0, true);
                benchmark::DoNotOptimize(distance.c_str());
                benchmark::DoNotOptimize(instruction.c_str());
            }
        },
        [&] {
            for (const Row& row : rows) {
                fmt::memory_buffer distance, instruction;
                formatRow(distance, instruction, row);
                benchmark::DoNotOptimize(distance.data());
                benchmark::DoNotOptimize(instruction.data());
            }
        });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_RouteRows)->Arg(1000);
