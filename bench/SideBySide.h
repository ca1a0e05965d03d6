// Timing ours beside a reference in one benchmark: both in turn on the same input, their times as a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// The seconds side() takes.
template <typename Side> double secondsOf(Side& side) {
    auto t0 = std::chrono::steady_clock::now();
    side();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs oursTurn() and referenceTurn() each iteration, which of them first alternating so that neither always finds
// the caches the other warmed.
template <typename OursTurn, typename ReferenceTurn>
void alternateSides(benchmark::State& state, OursTurn oursTurn, ReferenceTurn referenceTurn) {
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursTurn();
            referenceTurn();
        } else {
            referenceTurn();
            oursTurn();
        }
        oursFirst = !oursFirst;
    }
}

// Times ours() and reference() in alternating turns; the counter named counter ("<reference>/ours") is the
// reference's time over ours (above 1: ours is faster).
template <typename Ours, typename Reference>
void timeSideBySide(benchmark::State& state, const char* counter, Ours ours, Reference reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    alternateSides(
        state, [&] { oursSeconds += secondsOf(ours); }, [&] { referenceSeconds += secondsOf(reference); });
    state.counters[counter] = oursSeconds > 0 ? referenceSeconds / oursSeconds : 0;
}

// The same with a preparation before each side that is not timed (files to make again, state to reset).
template <typename PrepareOurs, typename Ours, typename PrepareReference, typename Reference>
void timeSideBySidePrepared(benchmark::State& state, const char* counter, PrepareOurs prepareOurs, Ours ours,
                            PrepareReference prepareReference, Reference reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    alternateSides(
        state,
        [&] {
            prepareOurs();
            oursSeconds += secondsOf(ours);
        },
        [&] {
            prepareReference();
            referenceSeconds += secondsOf(reference);
        });
    state.counters[counter] = oursSeconds > 0 ? referenceSeconds / oursSeconds : 0;
}

// The same with each side's lower quartile of times: for sides that do the same work in every iteration (the same
// frame drawn again), the spread of their times is the rest of the machine (another process on the core, a thread
// that waits to be run), which a sum takes in. On a busy machine most iterations can be slowed, so the median too
// moves from run to run; the fastest quarter is the work itself. The counter is the reference's over ours.
template <typename Ours, typename Reference>
void timeSideBySideQuartile(benchmark::State& state, const char* counter, Ours ours, Reference reference) {
    std::vector<double> oursTimes, referenceTimes;
    oursTimes.reserve((size_t)state.max_iterations);
    referenceTimes.reserve((size_t)state.max_iterations);
    alternateSides(
        state, [&] { oursTimes.push_back(secondsOf(ours)); },
        [&] { referenceTimes.push_back(secondsOf(reference)); });
    auto quartile = [](std::vector<double>& times) {
        if (times.empty())
            return 0.0;
        auto at = times.begin() + (ptrdiff_t)(times.size() / 4);
        std::nth_element(times.begin(), at, times.end());
        return *at;
    };
    double oursQuartile = quartile(oursTimes), referenceQuartile = quartile(referenceTimes);
    state.counters[counter] = oursQuartile > 0 ? referenceQuartile / oursQuartile : 0;
}
