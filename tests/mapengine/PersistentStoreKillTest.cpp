// A child process commits to an object store on disk in a loop and is killed at random moments; after every kill
// the store opens and holds exactly every layer's records of its last commit.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KilledCommitter.h"
#include "PersistentStoreWorkload.h"
#include "StoreTestSupport.h"
#include "mbase/MemoryManager.h"
#include "support/DeviceRootScope.h"

namespace {

const int KILLS = 12;
const int CHANGES = 30;
const int IDS = 300;

// Root slot 0 of the node file counts the commits; commit k stages the changes of seed 1000 + k.
void stageRound(PersistentObjectStore& store, LayerModel& model, int k) {
    std::mt19937 random(1000u + static_cast<unsigned>(k));
    stageChanges(store, model, random, CHANGES, IDS);
}

// The records after commit k, replayed into a store without files (its staged changes are dropped).
LayerModel modelAfter(MemoryManager& pool, int k) {
    LayerModel model;
    for (int j = 1; j <= k; ++j) {
        PersistentObjectStore scratch(&pool);
        stageRound(scratch, model, j);
    }
    return model;
}

TEST(PersistentStoreKillTest, AKilledCommitterLeavesAStoreThatOpensWhole) {
    DeviceRootScope root;
    StoreFileSet::setCommitWait(0);
    MemoryManager pool(4096);
    {
        PersistentObjectStore store(&pool);
        ASSERT_TRUE(store.openFiles("\\m", 3, true));
        ASSERT_TRUE(store.configure(WORKLOAD_BITS, 2, 5, 4, WORKLOAD_DEPTHS.data()));
        store.setMapRoot(0, 0);
        ASSERT_TRUE(store.commitAll());
    }
    std::mt19937 timing(2027);
    int last = 0, advanced = 0;
    for (int round = 0; round < KILLS; ++round) {
        int status = 0;
        const bool started = killtest::killDuringLoop(
            [&](auto tick) {
                PersistentObjectStore store(&pool);
                if (!store.openFiles("\\m", 3, false) || !store.openTree())
                    _exit(2);
                int k = store.getMapRoot(0);
                LayerModel model = modelAfter(pool, k);
                for (;;) {
                    tick();
                    stageRound(store, model, ++k);
                    store.commit();
                    store.setMapRoot(0, k);
                    if (!store.commitAll())
                        _exit(3);
                }
            },
            static_cast<useconds_t>(3000 + timing() % 40000), round % 2 == 1, status);
        ASSERT_TRUE(started) << "the child did not reach its loop within 10 s";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        PersistentObjectStore store(&pool);
        ASSERT_TRUE(store.openFiles("\\m", 3, false) && store.openTree()) << messageOf(store.getError());
        int k = store.getMapRoot(0);
        ASSERT_GE(k, last);
        ASSERT_TRUE(loadEverything(store));
        ASSERT_EQ(storeDifferences(store, modelAfter(pool, k)), "") << "commit " << k;
        advanced += k > last;
        last = k;
    }
    EXPECT_GT(advanced, 0);
    StoreFileSet::setCommitWait(200);
}

}  // namespace
