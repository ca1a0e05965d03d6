// bench-libs: mbase platform
// String against std::u16string: appending, hashing and comparing, both measured in this one binary.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "mbase/String.h"

namespace {

const MCHAR WORD[] = u"Hauptstrasse";

void BM_StringAppendChars(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < n; ++i) s.append(MCHAR('a' + i % 26));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StringAppendCharsReserved(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        s.ensureCapacity(n);
        for (int i = 0; i < n; ++i) s.append(MCHAR('a' + i % 26));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_U16StringAppendChars(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char16_t>('a' + i % 26));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StringAppendWords(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < n; ++i) s.append(WORD);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_U16StringAppendWords(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < n; ++i) s.append(WORD);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

std::u16string sample(int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char16_t>('a' + (i * 7) % 26));
    return s;
}

void BM_StringHashCode(benchmark::State& state) {
    const std::u16string text = sample(static_cast<int>(state.range(0)));
    String s(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(s.hashCode());
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void BM_U16StringHash(benchmark::State& state) {
    const std::u16string s = sample(static_cast<int>(state.range(0)));
    std::hash<std::u16string> hash;
    for (auto _ : state) benchmark::DoNotOptimize(hash(s));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void BM_StringEquals(benchmark::State& state) {
    const std::u16string text = sample(static_cast<int>(state.range(0)));
    String a(text.c_str());
    String b(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(a.equals(&b));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void BM_U16StringEquals(benchmark::State& state) {
    const std::u16string a = sample(static_cast<int>(state.range(0)));
    const std::u16string b = a;
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void BM_StringEqualsIgnoreCase(benchmark::State& state) {
    const std::u16string text = sample(static_cast<int>(state.range(0)));
    String a(text.c_str());
    String b(text.c_str());
    b.toUpperCase();
    for (auto _ : state) benchmark::DoNotOptimize(a.equalsIgnoreCase(&b));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

}  // namespace

BENCHMARK(BM_StringAppendChars)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_StringAppendCharsReserved)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_U16StringAppendChars)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_StringAppendWords)->Arg(4)->Arg(64);
BENCHMARK(BM_U16StringAppendWords)->Arg(4)->Arg(64);
BENCHMARK(BM_StringHashCode)->Arg(9)->Arg(256);
BENCHMARK(BM_U16StringHash)->Arg(9)->Arg(256);
BENCHMARK(BM_StringEquals)->Arg(9)->Arg(256);
BENCHMARK(BM_U16StringEquals)->Arg(9)->Arg(256);
BENCHMARK(BM_StringEqualsIgnoreCase)->Arg(9)->Arg(256);
