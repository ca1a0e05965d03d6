// bench-libs: mbase platform
// ChunkAllocator bump allocation against malloc/free and std::pmr::monotonic_buffer_resource.
#include "mbase/ChunkAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>
#include <vector>

namespace {

// Small mixed sizes like hash entries, slot arrays and map objects.
constexpr size_t SIZES[] = {16, 24, 32, 8, 48, 32, 64, 40};
constexpr size_t SIZE_COUNT = sizeof(SIZES) / sizeof(SIZES[0]);

size_t sizeAt(int i)
{
    return SIZES[static_cast<size_t>(i) % SIZE_COUNT];
}

void BM_ChunkAllocator(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    ChunkAllocator arena(4096);
    for (auto _ : state) {
        for (int i = 0; i < n; i++)
            benchmark::DoNotOptimize(arena.alloc(sizeAt(i), 8));
        arena.freeAll();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Malloc(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    std::vector<void*> blocks(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int i = 0; i < n; i++) {
            blocks[i] = std::malloc(sizeAt(i));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < n; i++)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_MonotonicBufferResource(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    // Same first chunk as the arena; it then grows geometrically as the standard resource does.
    std::pmr::monotonic_buffer_resource resource(4096, std::pmr::new_delete_resource());
    for (auto _ : state) {
        for (int i = 0; i < n; i++)
            benchmark::DoNotOptimize(resource.allocate(sizeAt(i), 8));
        resource.release();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_ChunkAllocator)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Malloc)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(BM_MonotonicBufferResource)->Arg(100)->Arg(10000)->Arg(100000);
