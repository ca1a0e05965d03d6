// test-labels: threads
// A persistent map updated while another thread empties its cache: a change finds its stored version loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PersistentMapFixture.h"
#include "mapengine/PersistentObjectStore.h"

using namespace maptest;

namespace {

using PersistentPMapThreadsTest = PersistentMapFixture;

// A change is merged with the stored version that the update itself loads; emptying the cache between that
// loading and the merge dropped the change ("Base object for update not found").
TEST_F(PersistentPMapThreadsTest, ChangesLandWhileAnotherThreadEmptiesTheCache) {
    MapShape shape;
    shape.layers = {{"roads", 20, 2, {MGenericDescriptor::SHORT}}};
    feedNewMap(shape);
    std::vector<std::pair<int, int>> road = {{100, 100}, {300, 120}, {500, 400}};
    Lists first({lineRecord(7, road, "\x01\x02")}, {});
    map->updateLayer(first.lists, 0);
    map->commit();

    std::atomic<bool> done{false};
    std::thread emptier([&] {
        while (!done.load())
            map->clearCache(-1);
    });
    std::vector<std::pair<int, int>> moved;
    for (int round = 0; round < 300; ++round) {
        // Each round moves the road's middle point: its stored version is read again after each emptying.
        moved = {{100, 100}, {301 + round, 120}, {500, 400}};
        Lists change({}, {lineChange(7, moved)});
        map->updateLayer(change.lists, 0);
        map->commit();
    }
    done = true;
    emptier.join();
    EXPECT_EQ(logText().find("Base object for update not found"), std::string::npos) << logText();
    map->getStore()->queueIdLookup(7, 0);
    map->loadQueued();
    int offset = 0, length = 0;
    const unsigned char* block = map->getStore()->findRecord(7, 0, offset, length);
    ASSERT_NE(block, nullptr);
    std::string last(reinterpret_cast<const char*>(block + offset), static_cast<size_t>(length));
    EXPECT_NE(last.find(steps(moved)), std::string::npos);
}

}  // namespace
