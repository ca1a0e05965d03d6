// bench-libs: peloxmc pelox mbase platform fmt::fmt
// The rows of a route's description: each row's running distance and time text and its instruction wrapped for the
// text column, as the route description table builds them (unit texts, the time text and the line breaker), beside
// the same texts written by libfmt and wrapped by a plain greedy wrap in std::u16string, the ceiling.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "SideBySide.h"
#include "mbase/String.h"
#include "pelox/UnitSystem.h"
#include "peloxmc/MRouteDescriptionTable.h"
#include "peloxmc/TextBreaker.h"

namespace {

struct Row {
    int metres;
    int seconds;
    std::u16string instruction;
    String text;
};

// A route of n segments: running lengths over metres, kilometres with hundredths and rounded kilometres, running
// times over minutes and hours, instructions of two to five lines.
std::vector<Row> routeRows(int n)
{
    const char16_t* words[] = {u"Turn", u"left", u"onto", u"the", u"main", u"road", u"towards", u"Riverside",
                               u"and", u"continue", u"for", u"about", u"two", u"kilometres", u"past", u"station"};
    std::vector<Row> rows;
    int metres = 0, seconds = 0;
    for (int i = 0; i < n; ++i) {
        metres += 37 + (i * 7919) % 500;
        seconds += 5 + (i * 104729) % 90;
        Row row;
        row.metres = metres;
        row.seconds = seconds;
        const int count = 6 + i % 14;
        for (int w = 0; w < count; ++w)
            row.instruction += (w ? u" " : u"") + std::u16string(words[(i + 3 * w) % 16]);
        row.text = String(row.instruction.c_str());
        rows.push_back(std::move(row));
    }
    return rows;
}

// The distance's digits as the unit texts round and cut them, written by libfmt.
int roundSignificant(float value)
{
    double scale = 1;
    while (value > 999.0f) {
        value = static_cast<float>(value * 0.1);
        scale *= 10;
    }
    return static_cast<int>(static_cast<int>(value + 0.5) * scale);
}

void formatRow(fmt::memory_buffer& out, int metres, int seconds)
{
    const float m = static_cast<float>(metres);
    if (m < 1000) {
        fmt::format_to(std::back_inserter(out), "{}m / ", roundSignificant(m));
    } else {
        const int whole = static_cast<int>(static_cast<double>(m) / 1000);
        if (whole > 100)
            fmt::format_to(std::back_inserter(out), "{}km / ", roundSignificant(static_cast<float>(whole)));
        else
            fmt::format_to(std::back_inserter(out), "{}.{:02}km / ", whole,
                           static_cast<int>((m - static_cast<double>(whole) * 1000) * 100 / 1000));
    }
    const int minutes = seconds / 60;
    if (minutes < 60)
        fmt::format_to(std::back_inserter(out), "{}min", minutes);
    else
        fmt::format_to(std::back_inserter(out), "{}h {}min", minutes / 60, minutes % 60);
}

// Greedy: a word joins the line while the line with it (and the blank behind it, unless it ends the text) stays
// within the budget.
std::u16string greedyWrap(const std::u16string& text, int budget)
{
    std::u16string out;
    size_t lineStart = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u' ', start);
        const bool last = end == std::u16string::npos;
        if (last)
            end = text.size();
        const size_t lineLength = out.size() - lineStart;
        const size_t need = (lineLength ? lineLength + 1 : 0) + (end - start) + (last ? 0 : 1);
        if (lineLength && need > static_cast<size_t>(budget)) {
            out += u'\n';
            lineStart = out.size();
        } else if (lineLength) {
            out += u' ';
        }
        out.append(text, start, end - start);
        start = end + 1;
    }
    return out;
}

std::string narrow(const String& s)
{
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

constexpr int BUDGET = 21;

void BM_RouteDescriptionRows(benchmark::State& state)
{
    const std::vector<Row> rows = routeRows(static_cast<int>(state.range(0)));
    const UnitSystem units(0);
    const String blank(u" ");
    for (const Row& row : rows) {
        fmt::memory_buffer reference;
        formatRow(reference, row.metres, row.seconds);
        TextBreaker breaker(BUDGET, &blank);
        int lines = 0;
        String* wrapped = breaker.breakText(&row.text, lines, nullptr);
        const bool same = narrow(MRouteDescriptionTable::distanceAndTime(units, row.metres, row.seconds, false)) ==
                              fmt::to_string(reference) &&
                          std::u16string(wrapped->c_str()) == greedyWrap(row.instruction, BUDGET);
        delete wrapped;
        if (!same) {
            state.SkipWithError("the two sides write different texts");
            return;
        }
    }
    timeSideBySide(
        state, "fmt/ours",
        [&] {
            TextBreaker breaker(BUDGET, &blank);
            for (const Row& row : rows) {
                String distance = MRouteDescriptionTable::distanceAndTime(units, row.metres, row.seconds, false);
                int lines = 0;
                String* wrapped = breaker.breakText(&row.text, lines, nullptr);
                benchmark::DoNotOptimize(distance.c_str());
                benchmark::DoNotOptimize(wrapped->c_str());
                delete wrapped;
            }
        },
        [&] {
            for (const Row& row : rows) {
                fmt::memory_buffer distance;
                formatRow(distance, row.metres, row.seconds);
                std::u16string wrapped = greedyWrap(row.instruction, BUDGET);
                benchmark::DoNotOptimize(distance.data());
                benchmark::DoNotOptimize(wrapped.data());
            }
        });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_RouteDescriptionRows)->Arg(1000);
