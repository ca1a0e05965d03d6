// Power losses and torn writes during a commit of a persistent map: reopened, the map has its info, header and
// objects of before or of after the commit, never a mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "CrashMedium.h"
#include "MapTestData.h"
#include "mapengine/PersistentObjectStore.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/StoreFileSet.h"
#include "mapengine/StoreMedium.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "support/LoggedRuntimeTest.h"

using namespace maptest;

namespace {

// What a reopened map shows: its generation and the ids in each of its two layers. Equality needs
// all three to agree, so a half-applied commit, such as generation 1 with layer 0 still ending at
// id 199, equals neither expected state.
struct MapState {
    int generation;
    std::vector<int> ids[2];
    bool operator==(const MapState& o) const {
        return generation == o.generation && ids[0] == o.ids[0] && ids[1] == o.ids[1];
    }
};

class PersistentMapCrashTest : public LoggedRuntimeTest {
protected:
    void SetUp() override {
        LoggedRuntimeTest::SetUp();
        StoreMedium::setCurrent(&medium);
        StoreFileSet::setCommitWait(0);
        PersistentPMap* map = new PersistentPMap;
        map->storeName = "m";
        MapShape m;
        m.layers = {{"pois", 300, 1, {}}, {"roads", 20, 2, {}}};
        Reader r(mapInfo(m));
        Exception* err = nullptr;
        map->readMapInfo(&r.io, err);
        ASSERT_EQ(err, nullptr);
        addPoints(map, 1, 200);
        Lists lines({lineRecord(7, {{100, 100}, {300, 120}})}, {});
        map->updateLayer(lines.lists, 1);
        map->commit();
        ASSERT_EQ(map->getStoreError(), nullptr);
        delete map;
        // The map is deleted and the medium crashed before the snapshot, so each run starts from
        // what the first commit made durable.
        medium.crash();
        base = medium.snapshot();
        // The ranges exclude their upper end: layer 0 goes from ids 1..199 to 1..259, layer 1
        // loses its only object, 7, and dropping that layer raises the generation from 0 to 1.
        before = {0, {range(1, 200), {7}}};
        after = {1, {range(1, 260), {}}};
        // An uninterrupted run must reach the after state; otherwise a commit that changed nothing
        // would pass both tests by always matching before.
        ASSERT_TRUE(runCommit(0));
        ASSERT_EQ(stateOf(), after);
    }
    void TearDown() override {
        // The medium is a member of this fixture, so it must stop being current before the fixture
        // is destroyed.
        StoreMedium::setCurrent(nullptr);
        StoreFileSet::setCommitWait(200);
        LoggedRuntimeTest::TearDown();
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i)
            v.push_back(i);
        return v;
    }
    static void addPoints(PersistentPMap* map, int from, int to) {
        std::vector<std::string> records;
        // The coordinates stay within 0..3999, inside the area stateOf queries; id 199 lands at
        // (3363, 2109).
        for (int id = from; id < to; ++id)
            records.push_back(pointRecord(id, id * 37 % 4000, id * 91 % 4000));
        Lists lists(records, {});
        map->updateLayer(lists.lists, 0);
    }
    // From the snapshot: new objects, a dropped layer (a new generation, so a new map info record), one commit.
    bool runCommit(long crashAt) {
        medium.restore(base);
        PersistentPMap map;
        if (!map.openStore("m"))
            return false;
        addPoints(&map, 200, 260);
        unsigned char flags[] = {0, 1};
        map.clearLayers(flags, 2);
        // Counted from here, so operations spent on restoring and opening don't shift the crash
        // point: with 12 done, crashAt 3 means operation 15. Zero lets the commit run through.
        medium.crashAt = crashAt ? medium.operations + crashAt : 0;
        map.commit();
        medium.crashAt = 0;
        // True means the commit ended before the crash point was reached, which is how the tests
        // know to stop.
        return map.getStoreError() == nullptr;
    }
    MapState stateOf() {
        PersistentPMap map;
        // Generation -1 matches neither expected state, so a store that no longer opens fails the
        // test.
        MapState state{-1, {}};
        if (!map.openStore("m"))
            return state;
        state.generation = map.generation;
        int pairs[] = {0, 0, 1, 0};
        map.queueArea(0, 0, 4096, 4096, pairs, 2);
        map.loadQueued();
        VLKObjectCursor* cursor = map.createCursor();
        for (int layer = 0; layer < 2; ++layer) {
            cursor->init(map.layers[layer], nullptr, 0, -1);
            while (VLKObject* o = cursor->next())
                state.ids[layer].push_back(o->id);
            // The expected lists are ascending, so the comparison must not depend on the cursor's
            // order.
            std::sort(state.ids[layer].begin(), state.ids[layer].end());
        }
        delete cursor;
        return state;
    }

    CrashMedium medium;
    std::map<std::string, CrashMedium::FileState> base;
    MapState before;
    MapState after;
};

TEST_F(PersistentMapCrashTest, APowerLossAtEveryOperationOfAMapCommitLeavesEitherMap) {
    int points = 0;
    for (long n = 1;; ++n) {
        bool finished = runCommit(n);
        medium.crash();
        MapState now = stateOf();
        ASSERT_TRUE(now == before || now == after) << "crash at " << n << ": generation " << now.generation;
        ++points;
        if (finished)
            break;
    }
    // Guards against a loop that ends too early; the count includes the final, uninterrupted run.
    EXPECT_GT(points, 10);
}

TEST_F(PersistentMapCrashTest, TornWritesDuringAMapCommitLeaveEitherMap) {
    for (long n = 1;; ++n) {
        bool finished = false;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            finished = runCommit(n);
            // Each pair of seed and crash point gets its own repeatable tearing, for example
            // 209463 for seed 2 at operation 5.
            std::mt19937 torn(seed * 104729 + static_cast<unsigned>(n));
            medium.crash(&torn);
            MapState now = stateOf();
            ASSERT_TRUE(now == before || now == after) << "torn crash at " << n << ", seed " << seed;
        }
        if (finished)
            break;
    }
}

}  // namespace
