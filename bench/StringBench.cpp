// bench-libs: mbase platform
// String beside std::u16string: appending characters and words, hashing, equality and ordering.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "SideBySide.h"
#include "mbase/Mcs.h"
#include "mbase/String.h"

namespace {

const MCHAR WORD[] = u"Hauptstrasse";

// The remainder wraps the alphabet, so i = 27 gives 'b'. Pass no negative i: its remainder would
// be negative and fall below 'a'.
MCHAR letter(int i) { return static_cast<MCHAR>('a' + i % 26); }

// One character at a time into an empty text, without reserving or with the room reserved first.
template <bool Reserve>
void appendChars(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    timeSideBySide(
        state, "u16string/ours",
        [&] {
            // The text is built inside the timed lambda, so each run starts empty and its
            // construction and growth count towards the time.
            String s;
            if constexpr (Reserve)
                s.ensureCapacity(n);
            for (int i = 0; i < n; ++i) s.append(letter(i));
            benchmark::DoNotOptimize(s.c_str());
        },
        [&] {
            std::u16string s;
            if constexpr (Reserve)
                s.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) s.push_back(letter(i));
            benchmark::DoNotOptimize(s.data());
        });
    // iterations() holds its final count only after the timing loop, so this line must stay below
    // timeSideBySide.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AppendChars(benchmark::State& state) {
    appendChars<false>(state);
}

void BM_AppendCharsReserved(benchmark::State& state) {
    appendChars<true>(state);
}

void BM_AppendWords(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    timeSideBySide(
        state, "u16string/ours",
        [&] {
            String s;
            for (int i = 0; i < n; ++i) s.append(WORD);
            benchmark::DoNotOptimize(s.c_str());
        },
        [&] {
            std::u16string s;
            for (int i = 0; i < n; ++i) s.append(WORD);
            benchmark::DoNotOptimize(s.data());
        });
    // An item here is a word of 12 characters, not a character: n = 64 builds a text of 768.
    state.SetItemsProcessed(state.iterations() * n);
}

// Short operations run this often between two clock reads, so that reading the clock does not dominate.
constexpr int REPEAT = 64;

// Steps of 7 share no factor with 26, so all letters occur before one repeats; n = 9 gives
// "ahovcjqxe". No zero character occurs, so c_str() hands over the whole text.
std::u16string sample(int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s.push_back(letter(i * 7));
    return s;
}

void BM_HashCode(benchmark::State& state) {
    const std::u16string text = sample(static_cast<int>(state.range(0)));
    const String s(text.c_str());
    const std::hash<std::u16string> hash;
    timeSideBySide(
        state, "u16string/ours", [&] {
            // DoNotOptimize takes each result inside the loop; otherwise the compiler could drop
            // or merge the repeated calls on an unchanging text.
            for (int i = 0; i < REPEAT; ++i) benchmark::DoNotOptimize(s.hashCode());
        },
        [&] {
            for (int i = 0; i < REPEAT; ++i) benchmark::DoNotOptimize(hash(text));
        });
    // Two bytes per UTF-16 unit: 9 characters make 64 * 9 * 2 = 1152 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * REPEAT * state.range(0) * 2);
}

void BM_Equals(benchmark::State& state) {
    const std::u16string a = sample(static_cast<int>(state.range(0)));
    // A copy with its own buffer and equal content, so no early mismatch can end the comparison.
    const std::u16string b = a;
    const String sa(a.c_str());
    const String sb(b.c_str());
    timeSideBySide(
        state, "u16string/ours", [&] {
            for (int i = 0; i < REPEAT; ++i) benchmark::DoNotOptimize(sa.equals(&sb));
        },
        [&] {
            for (int i = 0; i < REPEAT; ++i) benchmark::DoNotOptimize(a == b);
        });
    state.SetBytesProcessed(state.iterations() * REPEAT * state.range(0) * 2);
}

// Ordering: String has no compareTo of its own; texts are ordered with mcscmp over their characters.
// Both texts differ only in their last character.
void BM_Compare(benchmark::State& state) {
    const std::u16string a = sample(static_cast<int>(state.range(0)));
    std::u16string b = a;
    // '~' sorts after 'z', so the texts always differ here and a comes first, but only after n - 1
    // equal characters. back() needs a non-empty text, so n must be at least 1.
    b.back() = u'~';
    const String sa(a.c_str());
    const String sb(b.c_str());
    timeSideBySide(
        state, "u16string/ours", [&] {
            for (int i = 0; i < REPEAT; ++i) benchmark::DoNotOptimize(mcscmp(sa.c_str(), sb.c_str()));
        },
        [&] {
            for (int i = 0; i < REPEAT; ++i) benchmark::DoNotOptimize(a.compare(b));
        });
    // Counts the length of one text, not of both.
    state.SetBytesProcessed(state.iterations() * REPEAT * state.range(0) * 2);
}

}  // namespace

BENCHMARK(BM_AppendChars)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_AppendCharsReserved)->Arg(8)->Arg(64)->Arg(1024);
// The argument counts words here, characters in the other benchmarks.
BENCHMARK(BM_AppendWords)->Arg(4)->Arg(64);
BENCHMARK(BM_HashCode)->Arg(9)->Arg(256);
BENCHMARK(BM_Equals)->Arg(9)->Arg(256);
BENCHMARK(BM_Compare)->Arg(9)->Arg(256);
