// bench-libs: mbase platform
// Vector beside std::vector of object pointers: filling one element at a time, then emptying it from the
// back and from the front.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "SideBySide.h"
#include "mbase/Vector.h"

namespace {

Object* elementFor(int i) {
    // Elements are never dereferenced; any distinct pointer will do.
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(i + 1) * 16);
}

// Fills an empty vector (the program's usual start of 10 slots) and removes the last element until it is empty, or
// the first one each time, so that the rest moves down.
template <bool FromFront>
void addThenRemove(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    timeSideBySide(
        state, "std_vector/ours",
        [&] {
            Vector v(10);
            for (int i = 0; i < n; ++i) v.addElement(elementFor(i));
            while (!v.isEmpty()) v.removeElementAt(FromFront ? 0 : v.size() - 1, false);
            benchmark::DoNotOptimize(v.size());
        },
        [&] {
            std::vector<Object*> v;
            v.reserve(10);
            for (int i = 0; i < n; ++i) v.push_back(elementFor(i));
            if constexpr (FromFront) {
                while (!v.empty()) v.erase(v.begin());
            } else {
                while (!v.empty()) v.pop_back();
            }
            benchmark::DoNotOptimize(v.size());
        });
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AddThenRemoveLast(benchmark::State& state) {
    addThenRemove<false>(state);
}

void BM_AddThenRemoveFirst(benchmark::State& state) {
    addThenRemove<true>(state);
}

}  // namespace

BENCHMARK(BM_AddThenRemoveLast)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_AddThenRemoveFirst)->Arg(16)->Arg(1000);
