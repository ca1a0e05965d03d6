// Timing ours beside a reference in one benchmark: both in turn on the same input, their times as a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Runs ours() then reference() each iteration; the counter named counter is the reference's time over ours
// (above 1: ours is faster).
template <typename Ours, typename Reference>
void timeSideBySide(benchmark::State& state, const char* counter, Ours ours, Reference reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ours();
        auto t1 = std::chrono::steady_clock::now();
        reference();
        auto t2 = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters[counter] = oursSeconds > 0 ? referenceSeconds / oursSeconds : 0;
}

// The same with a preparation before each side that is not timed (files to make again, state to reset).
template <typename PrepareOurs, typename Ours, typename PrepareReference, typename Reference>
void timeSideBySidePrepared(benchmark::State& state, const char* counter, PrepareOurs prepareOurs, Ours ours,
                            PrepareReference prepareReference, Reference reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        prepareOurs();
        auto t0 = std::chrono::steady_clock::now();
        ours();
        auto t1 = std::chrono::steady_clock::now();
        prepareReference();
        auto t2 = std::chrono::steady_clock::now();
        reference();
        auto t3 = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        referenceSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters[counter] = oursSeconds > 0 ? referenceSeconds / oursSeconds : 0;
}
