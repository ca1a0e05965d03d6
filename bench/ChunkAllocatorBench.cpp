// bench-libs: mbase platform
// ChunkAllocator beside std::pmr::monotonic_buffer_resource and beside malloc/free: rounds of small
// allocations, each round ended by giving everything back at once.
#include "mbase/ChunkAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>
#include <vector>

#include "SideBySide.h"

namespace {

// Small mixed sizes like hash entries, slot arrays and map objects.
constexpr size_t SIZES[] = {16, 24, 32, 8, 48, 32, 64, 40};
constexpr size_t SIZE_COUNT = sizeof(SIZES) / sizeof(SIZES[0]);

size_t sizeAt(int i) { return SIZES[static_cast<size_t>(i) % SIZE_COUNT]; }

void BM_AgainstMonotonicBuffer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ChunkAllocator arena(4096);
    // Same first chunk as the arena; it then grows geometrically as the standard resource does.
    std::pmr::monotonic_buffer_resource resource(4096, std::pmr::new_delete_resource());
    timeSideBySide(
        state, "pmr/ours",
        [&] {
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(arena.alloc(sizeAt(i), 8));
            arena.freeAll();
        },
        [&] {
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(resource.allocate(sizeAt(i), 8));
            resource.release();
        });
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AgainstMalloc(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ChunkAllocator arena(4096);
    std::vector<void*> blocks(static_cast<size_t>(n));
    timeSideBySide(
        state, "malloc/ours",
        [&] {
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(arena.alloc(sizeAt(i), 8));
            arena.freeAll();
        },
        [&] {
            for (int i = 0; i < n; ++i) {
                blocks[i] = std::malloc(sizeAt(i));
                benchmark::DoNotOptimize(blocks[i]);
            }
            for (int i = 0; i < n; ++i) std::free(blocks[i]);
        });
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_AgainstMonotonicBuffer)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(BM_AgainstMalloc)->Arg(100)->Arg(10000)->Arg(100000);
