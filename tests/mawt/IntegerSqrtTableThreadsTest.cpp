// test-labels: threads
// The integer square-root table asked for by several threads at once: one table, whole when first seen.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mawt/IntegerSqrtTable.h"

TEST(IntegerSqrtTableThreads, ThreadsBuildingAtOnceShareOneWholeTable) {
    const int threads = 6;
    for (int round = 0; round < 20; round++) {
        ASSERT_EQ(IntegerSqrtTable::get(), nullptr);
        std::atomic<bool> go{false};
        std::vector<const int*> seen(threads, nullptr);
        std::vector<int> wrong(threads, 0);
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; i++) {
            workers.emplace_back([&, i] {
                while (!go.load()) {
                }
                const int* t = IntegerSqrtTable::create();
                seen[i] = t;
                // Spot checks right away: a table seen half built fails them.
                for (int r : {0, 1, 17, 200, 441}) {
                    wrong[i] += t[r * r] != r;
                }
                wrong[i] += t[IntegerSqrtTable::SIZE - 1] != 441;
            });
        }
        go.store(true);
        for (std::thread& w : workers) {
            w.join();
        }
        for (int i = 0; i < threads; i++) {
            EXPECT_EQ(seen[i], seen[0]) << "round " << round << " thread " << i;
            EXPECT_EQ(wrong[i], 0) << "round " << round << " thread " << i;
        }
        EXPECT_EQ(IntegerSqrtTable::get(), seen[0]);
        IntegerSqrtTable::release();
    }
}
