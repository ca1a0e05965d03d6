// Timing ours beside a reference in one benchmark: both in turn on the same input, their times as a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Runs ours() and reference() each iteration, which of them first alternating so that neither always finds the
// caches the other warmed; the counter named counter ("<reference>/ours") is the reference's time over ours (above
// 1: ours is faster).
template <typename Ours, typename Reference>
void timeSideBySide(benchmark::State& state, const char* counter, Ours ours, Reference reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    bool oursFirst = true;
    auto timed = [](auto& side, double& seconds) {
        auto t0 = std::chrono::steady_clock::now();
        side();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        if (oursFirst) {
            timed(ours, oursSeconds);
            timed(reference, referenceSeconds);
        } else {
            timed(reference, referenceSeconds);
            timed(ours, oursSeconds);
        }
        oursFirst = !oursFirst;
    }
    state.counters[counter] = oursSeconds > 0 ? referenceSeconds / oursSeconds : 0;
}

// The same with a preparation before each side that is not timed (files to make again, state to reset).
template <typename PrepareOurs, typename Ours, typename PrepareReference, typename Reference>
void timeSideBySidePrepared(benchmark::State& state, const char* counter, PrepareOurs prepareOurs, Ours ours,
                            PrepareReference prepareReference, Reference reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    bool oursFirst = true;
    auto timed = [](auto& prepare, auto& side, double& seconds) {
        prepare();
        auto t0 = std::chrono::steady_clock::now();
        side();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        if (oursFirst) {
            timed(prepareOurs, ours, oursSeconds);
            timed(prepareReference, reference, referenceSeconds);
        } else {
            timed(prepareReference, reference, referenceSeconds);
            timed(prepareOurs, ours, oursSeconds);
        }
        oursFirst = !oursFirst;
    }
    state.counters[counter] = oursSeconds > 0 ? referenceSeconds / oursSeconds : 0;
}
