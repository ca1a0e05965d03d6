// Object store: cell keys, staged changes and commit, id lists, layer clearing and loose rectangle queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <set>
#include <vector>

#include "mapengine/ObjectQuery.h"
#include "mapengine/ObjectStore.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Rectangle.h"
#include "mbase/Memory.h"
#include "mbase/MemoryManager.h"
#include "protocol/FieldCodecs.h"

namespace {

int be32(const unsigned char* p) {
    return static_cast<int>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// A record of id, x, y, width, height and a filler byte, as the store takes it (a heap copy).
unsigned char* boxRecord(int id, int x, int y, int w, int h, int& length) {
    length = 21;
    unsigned char* r = static_cast<unsigned char*>(mbaseMalloc(21));
    writeIntBE(r, 0, id);
    writeIntBE(r, 4, x);
    writeIntBE(r, 8, y);
    writeIntBE(r, 12, w);
    writeIntBE(r, 16, h);
    r[20] = static_cast<unsigned char>(id);
    return r;
}

struct StoreFixture : ::testing::Test {
    MemoryManager pool{4096};
    ObjectStore* store = new ObjectStore(&pool);

    void TearDown() override {
        delete store;
        EXPECT_EQ(pool.getBlockCount(), 0);
    }
    void configure(int bits, std::vector<int> depths) {
        int maxDepth = 0;
        for (int d : depths)
            maxDepth = d > maxDepth ? d : maxDepth;
        ASSERT_TRUE(store->configure(bits, 2, maxDepth, static_cast<int>(depths.size()), depths.data()));
    }
    void put(int layer, int id, int x, int y, int w, int h) {
        int length;
        unsigned char* r = boxRecord(id, x, y, w, h, length);
        store->put(layer, r, length, store->computeKey(x, y, w, h, layer));
    }
    // Ids that a query over rects (null: all) hands out for layer, in order.
    std::vector<int> query(int layer, const Rectangle* rects, int count) {
        ObjectQuery q;
        q.init(store, layer, rects, count);
        std::vector<int> ids;
        const unsigned char* block;
        int offset, length;
        while (q.next(block, offset, length))
            ids.push_back(be32(block + offset));
        return ids;
    }
};

TEST_F(StoreFixture, KeysOfTheWorkedExamples) {
    configure(12, {3});
    EXPECT_EQ(store->computeKey(1500, 2600, 10, 10, 0), 0x3399);
    EXPECT_EQ(store->computeKey(1000, 1000, 2000, 10, 0), 0);
}

TEST_F(StoreFixture, KeysAtTheEdgesOfCellsAndRaster) {
    configure(12, {3});
    struct Row {
        const char* name;
        int x, y, w, h;
        int key;
    } rows[] = {
        // Level-1 cells are 1024 wide; a span of two cells stays at level 1 (cell 0), three stay at the root.
        {"spans two level-1 cells", 100, 100, 1500, 10, 1 << 12},
        {"spans three level-1 cells", 100, 100, 2500, 10, 0},
        {"past the right edge", 4000, 10, 200, 1, 0},
        {"negative corner", -1, 10, 1, 1, 0},
        {"last unit", 4095, 4095, 0, 0, 0xFFF | (3 << 12)},
        // Level 1 cell 1 (x 1024..2047), level 2 spans two of its 256-wide cells, level 3 spans three.
        {"stops at level 2", 1024 + 10, 5, 300, 5, 1 | (0 << 4) | (2 << 12)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(store->computeKey(r.x, r.y, r.w, r.h, 0), r.key) << r.name;
}

TEST_F(StoreFixture, LayerDepthLimitsTheKey) {
    configure(12, {3, 1, 0});
    EXPECT_EQ(store->computeKey(1500, 2600, 10, 10, 1), 0x9 | (1 << 12));
    EXPECT_EQ(store->computeKey(1500, 2600, 10, 10, 2), 0);
}

TEST_F(StoreFixture, RefusesDepthsWhoseKeysDoNotFit) {
    int deep[] = {8};
    EXPECT_FALSE(store->configure(20, 2, 8, 1, deep));
    EXPECT_FALSE(store->isConfigured());
    // Without a tree nothing is kept and nothing is found.
    put(0, 5, 1, 1, 0, 0);
    store->commit();
    int offset, length;
    EXPECT_EQ(store->findRecord(5, 0, offset, length), nullptr);
    int seven[] = {7};
    EXPECT_TRUE(store->configure(20, 2, 7, 1, seven));
}

TEST_F(StoreFixture, CommitFindsRecordsByIdAndCountsBytes) {
    configure(12, {3, 2});
    put(0, 10, 1500, 2600, 10, 10);
    put(0, 11, 5000, 1, 1, 1);  // past the raster: the root
    put(1, 10, 7, 7, 0, 0);
    EXPECT_EQ(store->getObjectCount(0), 0);
    store->commit();
    EXPECT_EQ(store->getObjectCount(0), 2);
    EXPECT_EQ(store->getObjectCount(1), 1);
    EXPECT_EQ(store->getStoredBytes(0), 2 * 25);
    EXPECT_EQ(store->getTotalBytes(), 3 * 25);
    int offset, length;
    const unsigned char* block = store->findRecord(10, 0, offset, length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 21);
    EXPECT_EQ(be32(block + offset + 4), 1500);
    block = store->findRecord(10, 1, offset, length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(be32(block + offset + 4), 7);
    EXPECT_EQ(store->findRecord(12, 0, offset, length), nullptr);
    // The id list: count, then (id, key) by id.
    const int* list = store->getIdList(0);
    ASSERT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 10);
    EXPECT_EQ(list[2], 0x3399);
    EXPECT_EQ(list[3], 11);
    EXPECT_EQ(list[4], 0);
}

TEST_F(StoreFixture, StagingTheSameIdTwiceKeepsTheLast) {
    configure(12, {3});
    put(0, 4, 10, 10, 1, 1);
    put(0, 4, 3000, 3000, 1, 1);
    int length;
    const unsigned char* pending = store->findPending(4, 0, length);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(be32(pending + 4), 3000);
    store->commit();
    EXPECT_EQ(store->findPending(4, 0, length), nullptr);
    EXPECT_EQ(query(0, nullptr, 0), std::vector<int>{4});
    int offset;
    const unsigned char* block = store->findRecord(4, 0, offset, length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(be32(block + offset + 4), 3000);
}

// An update of thousands of objects outgrows the first buckets of the staging: each id in each layer is still staged
// once, and a later version replaces the earlier one wherever it was staged.
TEST_F(StoreFixture, ALargeUpdateStagesEachIdOnceAndKeepsItsLastVersion) {
    configure(12, {3, 3});
    const int ids = 3000;
    for (int layer = 0; layer < 2; ++layer)
        for (int id = 1; id <= ids; ++id)
            put(layer, id, id % 2000, 10, 1, 1);
    // Every third id again in both layers, moved; the first ones were staged before the buckets grew.
    for (int layer = 0; layer < 2; ++layer)
        for (int id = 3; id <= ids; id += 3)
            put(layer, id, 3000, 3000, 1, 1);
    auto expectedX = [](int id) { return id % 3 == 0 ? 3000 : id % 2000; };
    for (int layer = 0; layer < 2; ++layer) {
        for (int id : {1, 3, 6, 1500, 2997, 3000}) {
            int length;
            const unsigned char* pending = store->findPending(id, layer, length);
            ASSERT_NE(pending, nullptr) << id << " in layer " << layer;
            EXPECT_EQ(be32(pending + 4), expectedX(id)) << id << " in layer " << layer;
        }
    }
    store->commit();
    Rectangle moved(2900, 2900, 200, 200);
    for (int layer = 0; layer < 2; ++layer) {
        EXPECT_EQ(store->getObjectCount(layer), ids) << layer;
        EXPECT_EQ(store->getStoredBytes(layer), ids * 25) << layer;
        EXPECT_EQ(query(layer, &moved, 1).size(), static_cast<size_t>(ids / 3)) << layer;
        for (int id : {1, 3, 6, 1500, 2997, 3000}) {
            int offset, length;
            const unsigned char* block = store->findRecord(id, layer, offset, length);
            ASSERT_NE(block, nullptr) << id << " in layer " << layer;
            EXPECT_EQ(be32(block + offset + 4), expectedX(id)) << id << " in layer " << layer;
        }
    }
}

// Records that land in one cell in one commit keep the order of the staging heaps inside it, which the store
// files hold byte for byte. Rounds of changing size (new objects crowded into few cells, replacements in place,
// moves, deletions, ids staged twice) are walked cell by cell into one digest; the figure was taken from the store
// before its commit was reworked for speed.
TEST_F(StoreFixture, RecordsInsideCellsKeepTheirOrderOverManyCommits) {
    configure(14, {5, 3});
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const int rounds[] = {4000, 300, 2500, 40, 1200};
    int id = 0;
    for (int staged : rounds) {
        for (int i = 0; i < staged; ++i) {
            int layer = static_cast<int>(next(2));
            int what = static_cast<int>(next(10));
            int target = id > 0 && what < 6 ? static_cast<int>(next(static_cast<uint32_t>(id))) : ++id;
            if (what == 0) {
                store->put(layer, nullptr, 0, target);
                continue;
            }
            // Few distinct places: many records share a cell, some boxes reach a level up. Drawn size first, the
            // order in which the figure was taken, whatever order a compiler gives a call's arguments.
            int size = static_cast<int>(next(4)) * 150;
            int y = 5000 + static_cast<int>(next(30)) * 61;
            int x = 4000 + static_cast<int>(next(40)) * 97;
            put(layer, target, x, y, size, 3);
        }
        store->commit();
    }
    uint64_t digest = 14695981039346656037ull;
    auto mix = [&digest](uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
    for (int layer = 0; layer < 2; ++layer) {
        ObjectQuery q;
        q.init(store, layer, nullptr, 0);
        const unsigned char* block;
        int offset, length;
        while (q.next(block, offset, length)) {
            mix(static_cast<uint64_t>(length));
            for (int i = 0; i < length; ++i)
                mix(block[offset + i]);
        }
        mix(static_cast<uint64_t>(store->getObjectCount(layer)));
    }
    EXPECT_EQ(digest, 11962892425950766314ull);
}

// Objects replaced by versions as long in their cells leave every block and twig at its size: the store rewrites
// them where they are, and the pool neither grows nor frees, whatever its search for free blocks would find.
TEST_F(StoreFixture, ReplacingObjectsByVersionsAsLongKeepsThePool) {
    configure(14, {5, 2});
    auto stageAll = [this](int round) {
        for (int id = 1; id <= 3000; ++id) {
            int length;
            // Crowded twigs of a few kilobytes in layer 0, blocks above the twig level in layer 1.
            unsigned char* r = boxRecord(id, 2000 + (id % 50) * 7, 3000 + (id % 60) * 5, 3, 3, length);
            r[20] = static_cast<unsigned char>(round);
            store->put(id % 2, r, length, store->computeKey(be32(r + 4), be32(r + 8), 3, 3, id % 2));
        }
        store->commit();
    };
    stageAll(0);
    intptr_t freeBytes = 0;
    intptr_t size = pool.getSize(&freeBytes);
    int blocks = pool.getBlockCount();
    for (int round = 1; round <= 4; ++round) {
        stageAll(round);
        intptr_t nowFree = 0;
        EXPECT_EQ(pool.getSize(&nowFree), size) << round;
        EXPECT_EQ(nowFree, freeBytes) << round;
        EXPECT_EQ(pool.getBlockCount(), blocks) << round;
    }
    for (int id : {1, 2, 1500, 3000}) {
        int offset, length;
        const unsigned char* block = store->findRecord(id, id % 2, offset, length);
        ASSERT_NE(block, nullptr) << id;
        EXPECT_EQ(block[offset + 20], 4) << id;
    }
    EXPECT_EQ(store->getObjectCount(0) + store->getObjectCount(1), 3000);
}

// Records from the staging arena and heap blocks mix: an id staged again from the other kind keeps the last
// version, each kind is given up its own way (the address sanitizer sees a wrong free), and staged records left
// when the store goes are given up too.
TEST_F(StoreFixture, RecordsFromTheStagingArenaMixWithHeapRecords) {
    configure(12, {3});
    auto stageFromArena = [this](int id, int x) {
        int length;
        unsigned char* heap = boxRecord(id, x, 100, 1, 1, length);
        unsigned char* r = store->newStagingRecord(length);
        memcpy(r, heap, static_cast<size_t>(length));
        mbaseFree(heap);
        store->putStaging(0, r, length, store->computeKey(x, 100, 1, 1, 0));
    };
    stageFromArena(1, 10);
    put(0, 1, 20, 100, 1, 1);
    put(0, 2, 30, 100, 1, 1);
    stageFromArena(2, 40);
    stageFromArena(3, 50);
    store->putStaging(0, nullptr, 0, 3);
    stageFromArena(4, 60);
    int length;
    const unsigned char* pending = store->findPending(2, 0, length);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(be32(pending + 4), 40);
    store->commit();
    struct Row {
        int id;
        int x;
    } rows[] = {{1, 20}, {2, 40}, {3, -1}, {4, 60}};
    for (const Row& row : rows) {
        int offset;
        const unsigned char* block = store->findRecord(row.id, 0, offset, length);
        if (row.x < 0) {
            EXPECT_EQ(block, nullptr) << row.id;
            continue;
        }
        ASSERT_NE(block, nullptr) << row.id;
        EXPECT_EQ(be32(block + offset + 4), row.x) << row.id;
    }
    EXPECT_EQ(store->getObjectCount(0), 3);
    // Left staged for the store's end.
    stageFromArena(5, 70);
    put(0, 6, 80, 100, 1, 1);
}

TEST_F(StoreFixture, MovingAndChangingInPlace) {
    configure(12, {3});
    put(0, 1, 10, 10, 1, 1);
    put(0, 2, 20, 20, 1, 1);
    store->commit();
    int blocks = store->getBlockCount(0);
    // Moved to another cell: gone from the old block, in the new one, in one commit.
    put(0, 1, 3000, 3000, 1, 1);
    // Changed in place: one entry.
    put(0, 2, 21, 21, 1, 1);
    store->commit();
    Rectangle oldCell(0, 0, 100, 100), newCell(2900, 2900, 200, 200);
    EXPECT_EQ(query(0, &oldCell, 1), std::vector<int>{2});
    EXPECT_EQ(query(0, &newCell, 1), std::vector<int>{1});
    EXPECT_EQ(store->getObjectCount(0), 2);
    EXPECT_EQ(store->getStoredBytes(0), 2 * 25);
    EXPECT_EQ(store->getBlockCount(0), blocks + 1);
}

TEST_F(StoreFixture, DeletionRemovesTheRecordAndItsId) {
    configure(12, {3});
    put(0, 1, 10, 10, 1, 1);
    put(0, 2, 10, 10, 1, 1);
    store->commit();
    store->put(0, nullptr, 0, 1);
    store->commit();
    EXPECT_EQ(query(0, nullptr, 0), std::vector<int>{2});
    EXPECT_EQ(store->getObjectCount(0), 1);
    EXPECT_EQ(store->getStoredBytes(0), 25);
    int offset, length;
    EXPECT_EQ(store->findRecord(1, 0, offset, length), nullptr);
}

// A first commit, or one after a large update gave its working room back, whose changes are only deletions of ids
// that are not there has nothing to apply: it leaves the store as it was (before the mend it wrote the end mark of
// an array it had never taken).
TEST_F(StoreFixture, ACommitOfDeletionsOfAbsentIdsAloneChangesNothing) {
    configure(12, {3});
    store->put(0, nullptr, 0, 7);
    store->commit();
    EXPECT_EQ(store->getObjectCount(0), 0);
    for (int id = 0; id < 5000; ++id)
        put(0, id, id % 4000, id % 3000, 1, 1);
    store->commit();
    store->put(0, nullptr, 0, 99999);
    store->commit();
    EXPECT_EQ(store->getObjectCount(0), 5000);
}

// Before the mend the id entered the list with key -1: the count grew and the list held a key of no cell.
TEST_F(StoreFixture, DeletingAnIdThatIsNotThereChangesNothing) {
    configure(12, {3});
    put(0, 1, 10, 10, 1, 1);
    store->commit();
    store->put(0, nullptr, 0, 99);
    store->commit();
    EXPECT_EQ(store->getObjectCount(0), 1);
    const int* list = store->getIdList(0);
    ASSERT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(query(0, nullptr, 0), std::vector<int>{1});
}

// A commit finds the ids it changes in their layers' lists by signed order, however far apart they lie: ids of
// both signs and at the ends of the int range, staged out of order, are moved, changed and deleted, each once.
TEST_F(StoreFixture, ChangesFindTheirIdsOverTheWholeIntRange) {
    configure(12, {3, 3});
    const std::vector<int> ids = {5, -5, 2147483647, -2147483647 - 1, 0, 70000, -70000, 1, -2, 2147483646};
    for (int layer = 0; layer < 2; ++layer)
        for (int id : ids)
            put(layer, id, 10, 10, 1, 1);
    // Filler ids between them, so that the walk over a list must skip far.
    for (int id = 100; id < 1100; ++id)
        put(0, id, 20, 20, 1, 1);
    store->commit();
    ASSERT_EQ(store->getObjectCount(0), 1010);
    ASSERT_EQ(store->getObjectCount(1), 10);
    // Layer 0: every id moved; layer 1: the negative ones deleted, the others changed in place.
    for (int id : {2147483646, -2, 1, -70000, 70000, 0, -2147483647 - 1, 2147483647, -5, 5}) {
        put(0, id, 3000, 3000, 1, 1);
        if (id < 0)
            store->put(1, nullptr, 0, id);
        else
            put(1, id, 11, 11, 1, 1);
    }
    store->commit();
    EXPECT_EQ(store->getObjectCount(0), 1010);
    EXPECT_EQ(store->getObjectCount(1), 6);
    EXPECT_EQ(store->getStoredBytes(0), 1010 * 25);
    EXPECT_EQ(store->getStoredBytes(1), 6 * 25);
    Rectangle moved(2900, 2900, 200, 200);
    EXPECT_EQ(query(0, &moved, 1).size(), ids.size());
    for (int id : ids) {
        int offset, length;
        const unsigned char* block = store->findRecord(id, 0, offset, length);
        ASSERT_NE(block, nullptr) << id;
        EXPECT_EQ(be32(block + offset + 4), 3000) << id;
        block = store->findRecord(id, 1, offset, length);
        if (id < 0) {
            EXPECT_EQ(block, nullptr) << id;
            continue;
        }
        ASSERT_NE(block, nullptr) << id;
        EXPECT_EQ(be32(block + offset + 4), 11) << id;
    }
    // The lists stay in ascending signed order, each id once.
    for (int layer = 0; layer < 2; ++layer) {
        const int* list = store->getIdList(layer);
        for (int i = 1; i < list[0]; ++i)
            EXPECT_LT(list[2 * i - 1], list[2 * i + 1]) << "layer " << layer << " pair " << i;
    }
}

TEST_F(StoreFixture, SameIdInTwoLayersStaysApart) {
    configure(12, {3, 3});
    put(0, 7, 10, 10, 1, 1);
    put(1, 7, 3000, 10, 1, 1);
    store->commit();
    EXPECT_EQ(query(0, nullptr, 0), std::vector<int>{7});
    EXPECT_EQ(query(1, nullptr, 0), std::vector<int>{7});
    int offset, length;
    EXPECT_EQ(be32(store->findRecord(7, 1, offset, length) + offset + 4), 3000);
}

TEST_F(StoreFixture, IdListHoldsExactlyItsPairs) {
    configure(12, {3});
    for (int id = 100; id > 0; --id)
        put(0, id * 3, id * 40, id * 40, 0, 0);
    store->commit();
    const int* list = store->getIdList(0);
    ASSERT_EQ(list[0], 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(list[1 + 2 * i], (i + 1) * 3);
    // The count and 100 pairs, no spare room.
    EXPECT_EQ(ObjectStore::blockLength(reinterpret_cast<const unsigned char*>(list)), 201);
    for (int id = 1; id <= 10; ++id)
        store->put(0, nullptr, 0, id * 3);
    store->commit();
    list = store->getIdList(0);
    ASSERT_EQ(list[0], 90);
    EXPECT_EQ(list[1], 33);
    EXPECT_EQ(ObjectStore::blockLength(reinterpret_cast<const unsigned char*>(list)), 181);
}

TEST_F(StoreFixture, QueryIsLooseByOneCellToTheLeftAndUp) {
    configure(12, {1});
    // A wide object whose minimum corner is in level-1 cell 0 but which reaches into cell 1.
    put(0, 1, 1000, 10, 500, 10);
    store->commit();
    Rectangle rightOfCell(1100, 0, 10, 10);
    EXPECT_EQ(query(0, &rightOfCell, 1), std::vector<int>{1});
    // Two cells to the right is out of reach.
    Rectangle farRight(2100, 0, 10, 10);
    EXPECT_TRUE(query(0, &farRight, 1).empty());
}

// The cells beside a probe are met as far as the records of their level reach past the ends of their cells, not a
// whole cell. Level-1 cells are 1024 units wide; every row's probe is one unit.
struct MarginCase {
    const char* name;
    std::vector<std::vector<int>> records;  // id, x, y, width, height
    int probeX, probeY;
    std::vector<int> candidates;
};

TEST_F(StoreFixture, QueryMeetsNeighbouringCellsAsFarAsTheirRecordsReach) {
    const MarginCase cases[] = {
        {"short records keep the walk out of their cell", {{1, 100, 100, 100, 100}}, 1200, 150, {}},
        {"a record's far edge is met", {{1, 1000, 100, 300, 10}}, 1300, 105, {1}},
        {"a unit past it is not", {{1, 1000, 100, 300, 10}}, 1301, 105, {}},
        {"a record reaches down as it reaches right", {{1, 100, 1000, 10, 300}}, 105, 1300, {1}},
        {"beside short records the longest is met at its far edge",
         {{1, 100, 100, 100, 100}, {2, 1000, 2000, 600, 0}},
         1600,
         2000,
         {2}},
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.name);
        configure(12, {1});
        for (const std::vector<int>& r : c.records)
            put(0, r[0], r[1], r[2], r[3], r[4]);
        store->commit();
        Rectangle probe(c.probeX, c.probeY, 1, 1);
        EXPECT_EQ(query(0, &probe, 1), c.candidates);
    }
}

// A layer emptied forgets how far its records reached.
TEST_F(StoreFixture, ClearingALayerForgetsTheReachOfItsRecords) {
    configure(12, {1, 1});
    put(0, 1, 1000, 100, 600, 10);
    put(1, 1, 1000, 100, 600, 10);
    store->commit();
    store->clearLayer(0);
    put(0, 2, 100, 100, 100, 100);
    put(1, 2, 3000, 3000, 100, 100);
    store->commit();
    Rectangle besideShort(1200, 150, 1, 1);
    EXPECT_TRUE(query(0, &besideShort, 1).empty());
    // The other layer's long record is still met near its far edge.
    Rectangle nearFarEdge(1500, 105, 1, 1);
    EXPECT_EQ(query(1, &nearFarEdge, 1), std::vector<int>{1});
}

// A point layer's records reach nowhere past their anchors; told afterwards that they have extents, the store lets a
// query meet them as far as their cells allow.
TEST_F(StoreFixture, PointRecordsReachNoFartherThanTheirAnchor) {
    configure(12, {1});
    store->setPointLayer(0, true);
    put(0, 1, 1000, 100, 600, 10);
    store->commit();
    Rectangle onAnchor(1000, 100, 0, 0);
    EXPECT_EQ(query(0, &onAnchor, 1), std::vector<int>{1});
    Rectangle whereTheExtentWouldEnd(1500, 105, 1, 1);
    EXPECT_TRUE(query(0, &whereTheExtentWouldEnd, 1).empty());
    store->setPointLayer(0, false);
    EXPECT_EQ(query(0, &whereTheExtentWouldEnd, 1), std::vector<int>{1});
}

TEST_F(StoreFixture, QueryWalksTheRootFirstThenCellsInOrder) {
    configure(12, {2});
    put(0, 1, 3000, 3000, 0, 0);
    put(0, 2, 10, 10, 0, 0);
    put(0, 3, 0, 0, 4000, 4000);  // root
    put(0, 4, 1100, 10, 0, 0);
    store->commit();
    EXPECT_EQ(query(0, nullptr, 0), (std::vector<int>{3, 2, 4, 1}));
}

// With depth 3 the cells of levels 1 to 3 under one level-1 cell share a block: the walk over it must still be
// the tree's (a cell, then its 16 cells in order, each followed by its own), whatever commit brought a cell.
TEST_F(StoreFixture, CellsPackedTogetherKeepTheTreeWalkAndTheirLayers) {
    configure(12, {3, 3});
    put(0, 1, 300, 10, 0, 0);     // level 3: level-2 cell 1, its cell 0
    put(0, 3, 10, 300, 150, 0);   // level 2: cell 4 (three level-3 cells wide)
    put(1, 5, 70, 70, 0, 0);      // layer 1, level 3: level-2 cell 0, its cell 5
    store->commit();
    put(0, 4, 70, 70, 0, 0);      // level 3: level-2 cell 0, its cell 5
    put(0, 2, 10, 10, 600, 0);    // level 1: cell 0 (three level-2 cells wide)
    put(1, 6, 10, 10, 600, 0);
    store->commit();
    EXPECT_EQ(query(0, nullptr, 0), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(query(1, nullptr, 0), (std::vector<int>{6, 5}));
    // Near id 1 only: the level-1 cell is a candidate, level-2 cell 0's cell 5 and cell 4 are out of reach.
    Rectangle nearOne(290, 5, 5, 5);
    EXPECT_EQ(query(0, &nearOne, 1), (std::vector<int>{2, 1}));
    // A move within the block, a deletion, and the other layer cleared.
    put(0, 1, 10, 300, 150, 0);
    store->put(0, nullptr, 0, 4);
    store->commit();
    store->clearLayer(1);
    EXPECT_EQ(query(0, nullptr, 0), (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(query(1, nullptr, 0).empty());
    int offset, length;
    ASSERT_NE(store->findRecord(1, 0, offset, length), nullptr);
    EXPECT_EQ(length, 21);
    EXPECT_EQ(store->findRecord(4, 0, offset, length), nullptr);
    EXPECT_EQ(store->getObjectCount(0), 3);
    EXPECT_EQ(store->getStoredBytes(0), 3 * 25);
}

// 272 cells in one block (each level-2 cell under level-1 cell 0 and its 16 cells), ids numbered in the tree's walk:
// every query hands them out in ascending order and finds every box it meets, with the block's index of its cells
// and, after most are deleted, without it.
TEST_F(StoreFixture, ManyCellsInOneBlockKeepTheWalkAndTheHits) {
    configure(12, {3});
    struct Placed {
        int id, x, y, w, h;
    };
    std::vector<Placed> placed;
    for (int c2 = 0; c2 < 16; ++c2) {
        int x2 = (c2 & 3) * 256, y2 = (c2 >> 2) * 256;
        // Three level-3 cells wide: it stays in the level-2 cell.
        placed.push_back({static_cast<int>(placed.size()) + 1, x2 + 10, y2 + 10, 150, 0});
        for (int c3 = 0; c3 < 16; ++c3)
            placed.push_back({static_cast<int>(placed.size()) + 1, x2 + (c3 & 3) * 64 + 5, y2 + (c3 >> 2) * 64 + 5, 3, 3});
    }
    // In two commits, the second one reaching cells between those of the first.
    for (int round = 0; round < 2; ++round) {
        for (const Placed& p : placed)
            if (p.id % 2 == round)
                put(0, p.id, p.x, p.y, p.w, p.h);
        store->commit();
    }
    struct Row {
        const char* name;
        Rectangle area;
    };
    const Row rows[] = {
        {"probe", Rectangle(500, 500, 0, 0)},
        {"band", Rectangle(0, 300, 1023, 10)},
        {"square", Rectangle(200, 200, 300, 300)},
        {"all", Rectangle(-5, -5, 1100, 1100)},
        {"elsewhere", Rectangle(3000, 3000, 10, 10)},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (pass ? " (few cells)" : ""));
            std::vector<int> candidates = query(0, &row.area, 1);
            EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
            std::set<int> met(candidates.begin(), candidates.end());
            for (const Placed& p : placed) {
                bool meets = row.area.x <= p.x + p.w && p.x <= row.area.x + row.area.width &&
                             row.area.y <= p.y + p.h && p.y <= row.area.y + row.area.height;
                if (meets) {
                    EXPECT_TRUE(met.count(p.id)) << p.id;
                }
            }
        }
        // Keep one cell in 32: too few for an index.
        std::vector<Placed> kept;
        for (const Placed& p : placed) {
            if (p.id % 32 == 0)
                kept.push_back(p);
            else
                store->put(0, nullptr, 0, p.id);
        }
        store->commit();
        placed = kept;
        EXPECT_EQ(query(0, nullptr, 0).size(), kept.size());
    }
}

// Cells crowded with records are read through the boxes kept beside them: a query passes by the records whose boxes
// it does not meet, and still hands out every hit, exact bounds and boxes reaching left or up included, in the
// walk's order; asked for every candidate, it hands out each record of the cells met. Changes to the crowd keep it so.
TEST_F(StoreFixture, CrowdedCellsHandOutTheirHitsAndPassByTheRest) {
    configure(12, {3});
    struct Placed {
        int id, x, y, w, h;
    };
    std::vector<Placed> placed;
    // Forty records in the level-3 cell from (640, 640) to (704, 704), some reaching out of it, some left or up.
    for (int id = 1; id <= 40; ++id) {
        int w = id % 7 == 0 ? -(id % 5) - 1 : id % 11 == 0 ? 90 : id % 4;
        placed.push_back({id, 640 + (id * 37) % 64, 640 + (id * 23) % 64, w, id % 3});
    }
    // Neighbours in sparse cells: the left one's box reaches into the crowded cell.
    placed.push_back({41, 600, 650, 50, 2});
    placed.push_back({42, 720, 700, 1, 1});
    for (const Placed& p : placed)
        put(0, p.id, p.x, p.y, p.w, p.h);
    store->commit();
    auto meets = [](const Placed& p, const Rectangle* rects, int n) {
        for (int i = 0; i < n; ++i)
            if (rects[i].x <= std::max(p.x, p.x + p.w) && std::min(p.x, p.x + p.w) <= rects[i].x + rects[i].width &&
                rects[i].y <= std::max(p.y, p.y + p.h) && std::min(p.y, p.y + p.h) <= rects[i].y + rects[i].height)
                return true;
        return false;
    };
    const Placed& first = placed[0];
    const Placed& leftward = placed[6];
    ASSERT_LT(leftward.w, 0);
    struct Row {
        const char* name;
        std::vector<Rectangle> rects;
        // Whether the query reads fewer records than the cell holds.
        bool passesBy;
    };
    const Row rows[] = {
        {"probe on a corner", {Rectangle(first.x, first.y, 0, 0)}, true},
        {"probe on the far end of a box", {Rectangle(first.x + first.w, first.y + first.h, 0, 0)}, true},
        {"probe one past a box", {Rectangle(first.x + first.w + 1, first.y, 0, 0)}, true},
        {"probe on a box reaching left", {Rectangle(leftward.x + leftward.w, leftward.y, 0, 0)}, true},
        {"two probes", {Rectangle(650, 700, 0, 0), Rectangle(first.x, first.y, 1, 1)}, true},
        {"band", {Rectangle(600, 660, 200, 4)}, true},
        {"all", {Rectangle(0, 0, 4095, 4095)}, false},
    };
    auto check = [&](const char* when) {
        std::vector<int> walk = query(0, nullptr, 0);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " " + when);
            int n = static_cast<int>(row.rects.size());
            std::vector<int> expected;
            for (int id : walk)
                for (const Placed& p : placed)
                    if (p.id == id && meets(p, row.rects.data(), n))
                        expected.push_back(id);
            ObjectQuery q;
            q.init(store, 0, row.rects.data(), n);
            std::vector<int> hits;
            int read = 0;
            const unsigned char* block;
            int offset, length;
            while (q.next(block, offset, length)) {
                ++read;
                int id = be32(block + offset);
                for (const Placed& p : placed)
                    if (p.id == id && meets(p, row.rects.data(), n))
                        hits.push_back(id);
            }
            EXPECT_EQ(hits, expected);
            if (row.passesBy) {
                EXPECT_LT(read, 30);
            }
            ObjectQuery every;
            every.init(store, 0, row.rects.data(), n, true);
            int everyRead = 0;
            while (every.next(block, offset, length))
                ++everyRead;
            EXPECT_GE(everyRead, 40);
        }
    };
    check("as loaded");
    // Every third record moves within the cell or grows, every fifth goes, and more come.
    std::vector<Placed> kept;
    for (Placed p : placed) {
        if (p.id % 5 == 0 && p.id <= 40) {
            store->put(0, nullptr, 0, p.id);
            continue;
        }
        if (p.id % 3 == 0 && p.id <= 40) {
            p.x = 641 + (p.id * 13) % 60;
            p.w = p.id % 2 ? 5 : -5;
            put(0, p.id, p.x, p.y, p.w, p.h);
        }
        kept.push_back(p);
    }
    for (int id = 43; id <= 52; ++id) {
        kept.push_back({id, 645 + id % 50, 690, 2, 2});
        put(0, id, kept.back().x, kept.back().y, 2, 2);
    }
    store->commit();
    placed = kept;
    check("after changes");
}

// A raster size and a crowd of short lines in it, with the depth the map gives a layer of that many objects.
struct CrowdCase {
    const char* name;
    int64_t side;
    // The lines' spacing and length, and the side of the square around each line's centre that looks for it.
    int spacing, length, probe;
    int rows;
};

void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class CrowdedRaster : public ::testing::TestWithParam<CrowdCase> {};

// Puts the case's lines into a store of one layer of depth on a raster of side 2^bits and looks for each of them.
void checkCrowd(const CrowdCase& c, int bits, int depth);

// Every small square around a line finds what a scan of all the lines finds, however large the raster, crowded or
// sparse its cells.
TEST_P(CrowdedRaster, SmallQueriesFindWhatAScanFinds) {
    const CrowdCase& c = GetParam();
    int bits = 0;
    while ((int64_t(1) << bits) < c.side)
        ++bits;
    const int count = c.rows * c.rows;
    // Every depth the raster allows, the one the map gives a layer of these objects among them.
    const int deepest = std::min(ObjectStore::MAX_DEPTH, bits / 2);
    ASSERT_LE(VLKPMap::layerDepth(static_cast<int>(c.side), bits, count), deepest);
    for (int depth = 0; depth <= deepest; ++depth) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        checkCrowd(c, bits, depth);
    }
}

void checkCrowd(const CrowdCase& c, int bits, int depth) {
    const int count = c.rows * c.rows;
    MemoryManager pool(4096);
    {
        ObjectStore store(&pool);
        ASSERT_TRUE(store.configure(bits, 2, depth, 1, &depth));
        struct Line {
            int id, x, y, w, h;
        };
        std::vector<Line> lines;
        // The grid starts off the raster's cell borders, a little right and down of its middle.
        const int64_t origin = c.side / 2 + c.side / 64 + 3;
        for (int i = 0; i < count; ++i) {
            int x = static_cast<int>(origin + int64_t(i % c.rows) * c.spacing);
            int y = static_cast<int>(origin + int64_t(i / c.rows) * c.spacing);
            // Lines of four headings: along x, along y and both diagonals.
            int w = i % 4 == 1 ? 0 : i % 4 == 3 ? -c.length : c.length;
            int h = i % 4 == 0 ? 0 : c.length;
            lines.push_back({i + 1, x, y, w, h});
            int length;
            unsigned char* r = boxRecord(i + 1, x, y, w, h, length);
            store.put(0, r, length, store.computeKey(std::min(x, x + w), y, std::abs(w), h, 0));
        }
        store.commit();
        auto scan = [&](const Rectangle& r) {
            std::vector<int> ids;
            for (const Line& l : lines)
                if (int64_t(r.x) <= std::max(l.x, l.x + l.w) && std::min(l.x, l.x + l.w) <= int64_t(r.x) + r.width &&
                    int64_t(r.y) <= l.y + l.h && l.y <= int64_t(r.y) + r.height)
                    ids.push_back(l.id);
            return ids;
        };
        int missed = 0;
        for (const Line& l : lines) {
            Rectangle r(l.x + l.w / 2 - c.probe / 2, l.y + l.h / 2 - c.probe / 2, c.probe, c.probe);
            std::vector<int> found;
            ObjectQuery q;
            q.init(&store, 0, &r, 1);
            const unsigned char* block;
            int offset, length;
            std::vector<int> expected = scan(r);
            while (q.next(block, offset, length)) {
                int id = be32(block + offset);
                if (std::find(expected.begin(), expected.end(), id) != expected.end())
                    found.push_back(id);
            }
            std::sort(found.begin(), found.end());
            ASSERT_FALSE(expected.empty()) << "line " << l.id;
            missed += found != expected;
            EXPECT_EQ(found, expected) << "around line " << l.id;
        }
        EXPECT_EQ(missed, 0) << "of " << count << " lines";
    }
    EXPECT_EQ(pool.getBlockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CrowdedRaster,
    ::testing::Values(CrowdCase{"grid_4096", 4096, 327, 162, 106, 7},
                      CrowdCase{"crowded_4096", 4096, 327 / 8, 162 / 8, 106 / 8, 7},
                      CrowdCase{"crowded_32768", 32768, 327, 162, 106, 7},
                      CrowdCase{"crowded_65536", 65536, 327, 162, 106, 7},
                      CrowdCase{"crowded_120000", 120000, 327, 162, 106, 7},
                      CrowdCase{"crowded_2p24", int64_t(1) << 24, 327, 162, 106, 7},
                      CrowdCase{"crowded_2p30", int64_t(1) << 30, 327, 162, 106, 7},
                      CrowdCase{"wide_lines_2p30", int64_t(1) << 30, 40000, 30000, 9000, 7},
                      CrowdCase{"sparse_4096", 4096, 500, 162, 106, 7},
                      CrowdCase{"sparse_65536", 65536, 8000, 162, 106, 7},
                      CrowdCase{"sparse_2p30", int64_t(1) << 30, 1 << 22, 500, 300, 7},
                      CrowdCase{"many_crowded_2p20", int64_t(1) << 20, 97, 60, 40, 40}),
    [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, ClearLayerKeepsOtherLayersAndFreesEmptyNodes) {
    configure(12, {5, 5});
    int nodes = store->getNodeCount();
    put(0, 1, 3000, 3000, 0, 0);
    put(0, 2, 10, 10, 0, 0);
    put(1, 3, 10, 10, 0, 0);
    store->commit();
    store->clearLayer(0);
    EXPECT_TRUE(query(0, nullptr, 0).empty());
    EXPECT_EQ(query(1, nullptr, 0), std::vector<int>{3});
    EXPECT_EQ(store->getObjectCount(0), 0);
    EXPECT_EQ(store->getTotalBytes(), 25);
    int offset, length;
    EXPECT_NE(store->findRecord(3, 1, offset, length), nullptr);
    // Only layer 1's path (three nodes below the root, the last one holding its twig) is left.
    EXPECT_EQ(store->getNodeCount(), nodes + 3);
    store->clearLayer(1);
    EXPECT_EQ(store->getNodeCount(), nodes);
    store->clearAll();
    EXPECT_EQ(store->getTotalBytes(), 0);
}

// With 32-bit sort keys, layer + layerCount x key wrapped for deep keys and many layers, and the staged entries
// came out of the heap in another order than by cell.
TEST_F(StoreFixture, SortKeysOfDeepCellsAndManyLayersDoNotWrap) {
    std::vector<int> depths(1000, 7);
    configure(20, depths);
    int deep = store->computeKey((1 << 20) - 1, (1 << 20) - 1, 0, 0, 999);
    EXPECT_EQ(static_cast<uint32_t>(deep) >> 28, 7u);
    EXPECT_EQ(store->sortKey(999, deep), 999 + 1000 * int64_t(deep));
    EXPECT_LT(store->sortKey(999, 5), store->sortKey(0, deep));
    EntryHeap heap(2);
    StagedEntry a(store->sortKey(999, deep), nullptr, 0, nullptr, 1, 999, deep);
    StagedEntry b(store->sortKey(3, 0x10000000), nullptr, 0, nullptr, 2, 3, 0x10000000);
    StagedEntry c(store->sortKey(999, 5), nullptr, 0, nullptr, 3, 999, 5);
    heap.push(&a);
    heap.push(&b);
    heap.push(&c);
    EXPECT_EQ(heap.pop(), &c);
    EXPECT_EQ(heap.pop(), &b);
    EXPECT_EQ(heap.pop(), &a);
    EXPECT_EQ(heap.pop(), nullptr);
    // And the store itself files them by cell.
    put(999, 1, (1 << 20) - 1, (1 << 20) - 1, 0, 0);
    put(3, 2, 0, 0, 0, 0);
    store->commit();
    int offset, length;
    EXPECT_NE(store->findRecord(1, 999, offset, length), nullptr);
    EXPECT_NE(store->findRecord(2, 3, offset, length), nullptr);
}

TEST_F(StoreFixture, CompactionMovesBlocksAndKeepsEveryRecord) {
    configure(16, {4});
    for (int id = 1; id <= 400; ++id)
        put(0, id, (id * 7919) % 65536, (id * 104729) % 65536, id % 50, id % 30);
    store->commit();
    // Free about half of the records, so that chunks have holes.
    for (int id = 1; id <= 400; id += 2)
        store->put(0, nullptr, 0, id);
    store->commit();
    intptr_t freeBefore = 0;
    pool.getSize(&freeBefore);
    for (int i = 0; i < 200; ++i)
        pool.compact();
    intptr_t freeAfter = 0;
    pool.getSize(&freeAfter);
    EXPECT_LT(freeAfter, freeBefore);
    std::set<int> seen;
    for (int id : query(0, nullptr, 0))
        seen.insert(id);
    ASSERT_EQ(seen.size(), 200u);
    for (int id = 2; id <= 400; id += 2) {
        int offset, length;
        const unsigned char* block = store->findRecord(id, 0, offset, length);
        ASSERT_NE(block, nullptr) << id;
        EXPECT_EQ(be32(block + offset + 4), (id * 7919) % 65536);
    }
}

// The hits of many queries over many objects, in the order handed out, against the whole walk's records whose
// boxes meet a rectangle, in its order: a faster walk may pass by records no rectangle meets, but must hand out the
// others in the tree's order. Two layers share the nodes; the deep one packs its cells in indexed twigs, some towns
// crowd them, a few records sit at shallow levels, and the boxes range from probes to a quarter of the raster, in
// ones and threes.
TEST_F(StoreFixture, ManyQueriesHandOutTheirHitsInTheWholeWalksOrder) {
    configure(20, {5, 3});
    uint64_t state = 88172645463325252u;
    auto next = [&](int range) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int>(state % static_cast<uint64_t>(range));
    };
    const int side = 1 << 20;
    for (int id = 1; id <= 30000; ++id) {
        int layer = id % 4 == 0 ? 1 : 0;
        int x, y;
        if (id % 3 == 0) {
            int town = next(8);
            x = 100000 + town * 110000 + next(20000);
            y = 300000 + town * 50000 + next(20000);
        } else {
            x = next(side);
            y = next(side);
        }
        int extent = id % 997 == 0 ? 200000 : id % 10 == 0 ? 5000 : 300;
        put(layer, id, x, y, next(extent), next(extent));
    }
    store->commit();
    struct Record {
        int id;
        int64_t x0, y0, x1, y1;
    };
    // The record at r with its box.
    auto recordAt = [&](const unsigned char* r) {
        int64_t x = be32(r + 4), y = be32(r + 8);
        return Record{be32(r), x, y, x + be32(r + 12), y + be32(r + 16)};
    };
    // Every record of a layer, in the order of the walk over all cells, with its box.
    auto wholeWalk = [&](int layer) {
        ObjectQuery q;
        q.init(store, layer, nullptr, 0);
        std::vector<Record> records;
        const unsigned char* block;
        int offset, length;
        while (q.next(block, offset, length))
            records.push_back(recordAt(block + offset));
        return records;
    };
    std::vector<Record> walks[2] = {wholeWalk(0), wholeWalk(1)};
    ASSERT_EQ(walks[0].size() + walks[1].size(), 30000u);
    auto meetsAny = [](const Record& o, const Rectangle* rects, int n) {
        for (int i = 0; i < n; ++i)
            if (rects[i].x <= o.x1 && o.x0 <= int64_t(rects[i].x) + rects[i].width && rects[i].y <= o.y1 &&
                o.y0 <= int64_t(rects[i].y) + rects[i].height)
                return true;
        return false;
    };
    int hits = 0;
    for (int q = 0; q < 400; ++q) {
        Rectangle rects[3];
        int n = q % 5 == 0 ? 3 : 1;
        for (int i = 0; i < n; ++i) {
            int size = q % 4 == 0 ? next(3) : q % 4 == 1 ? next(12000) : q % 4 == 2 ? next(40000) : next(side / 4);
            rects[i] = Rectangle(next(side + 20000) - 10000, next(side + 20000) - 10000, size, next(size + 1));
        }
        int layer = q % 3 == 0 ? 1 : 0;
        std::vector<int> expected;
        for (const Record& o : walks[layer])
            if (meetsAny(o, rects, n))
                expected.push_back(o.id);
        ObjectQuery query;
        query.init(store, layer, rects, n);
        std::vector<int> got;
        const unsigned char* block;
        int offset, length;
        while (query.next(block, offset, length)) {
            Record o = recordAt(block + offset);
            if (meetsAny(o, rects, n))
                got.push_back(o.id);
        }
        ASSERT_EQ(got, expected) << "query " << q;
        hits += static_cast<int>(got.size());
    }
    // Most queries meet something; the larger ones many records.
    EXPECT_GT(hits, 10000);
}

// A store whose id lists can be given keys with bits beyond their level, as a damaged store file's pages can hold.
class LooseKeyStore : public ObjectStore {
public:
    explicit LooseKeyStore(MemoryManager* pool) : ObjectStore(pool) {}
    void setKeyBits(int layer, int id, int bits) {
        int* list = idLists[layer];
        for (int i = 0; i < list[0]; ++i)
            if (list[1 + 2 * i] == id)
                list[2 + 2 * i] |= bits;
    }
};

// Keys are read by their level: a key with stray bits beyond it still names the cell, so a change in place
// replaces the record instead of adding a second one beside it.
TEST(ObjectStoreKeys, BitsBeyondTheLevelNameTheSameCell) {
    MemoryManager pool(4096);
    {
        LooseKeyStore store(&pool);
        int depth = 3;
        ASSERT_TRUE(store.configure(12, 2, 3, 1, &depth));
        auto put = [&](int x) {
            int length;
            unsigned char* r = boxRecord(1, x, 10, 600, 0, length);
            store.put(0, r, length, store.computeKey(x, 10, 600, 0, 0));
        };
        // Three level-2 cells wide: level-1 cell 0, whose key leaves the digits of levels 2 and 3 clear.
        put(10);
        store.commit();
        store.setKeyBits(0, 1, 0x500);
        put(20);
        store.commit();
        ObjectQuery q;
        q.init(&store, 0, nullptr, 0);
        const unsigned char* block;
        int offset, length;
        std::vector<int> xs;
        while (q.next(block, offset, length))
            xs.push_back(be32(block + offset + 4));
        EXPECT_EQ(xs, std::vector<int>{20});
        EXPECT_EQ(store.getStoredBytes(0), 25);
    }
    EXPECT_EQ(pool.getBlockCount(), 0);
}

// A store that keeps a word of its own in every node, as a store on disk keeps record offsets.
class TaggingStore : public ObjectStore {
public:
    explicit TaggingStore(MemoryManager* pool) : ObjectStore(pool) { nodeExtraBytes = 8; }
    Node* newNode(int level) override {
        Node* node = ObjectStore::newNode(level);
        EXPECT_EQ(nodeExtra(node, level)[0], 0);
        int64_t tag = 1000 + level;
        memcpy(nodeExtra(node, level), &tag, sizeof tag);
        return node;
    }
    // Tags of the nodes on the path of key, from the root.
    std::vector<int64_t> tags(int key, int layer) {
        std::vector<int64_t> out;
        Node* node = root;
        uint32_t path = static_cast<uint32_t>(key);
        // Nodes end at the twig level.
        for (int d = 0; node; ++d, path >>= 4) {
            int64_t tag;
            memcpy(&tag, nodeExtra(node, d), sizeof tag);
            out.push_back(tag);
            bool below = d < static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth)) && d < twigLevel;
            node = below ? childAt(node, d, path & 15) : nullptr;
        }
        return out;
    }
};

// With one layer the child bits share the nodes' first word, with three they follow the child pointers, before
// the derived store's bytes.
TEST(ObjectStoreNodes, ExtraBytesOfADerivedStoreSurviveGrowingNodes) {
    for (int layers : {1, 3}) {
        SCOPED_TRACE(layers);
        MemoryManager pool(4096);
        {
            TaggingStore store(&pool);
            std::vector<int> depths(static_cast<size_t>(layers), 5);
            ASSERT_TRUE(store.configure(12, 2, 5, layers, depths.data()));
            // Sixteen cells under the root, each added in its own commit, so the root grows slot by slot.
            for (int cell = 0; cell < 16; ++cell) {
                int length;
                int x = (cell & 3) * 1024 + 5, y = (cell >> 2) * 1024 + 5;
                unsigned char* r = boxRecord(cell + 1, x, y, 0, 0, length);
                int layer = cell % layers;
                store.put(layer, r, length, store.computeKey(x, y, 0, 0, layer));
                store.commit();
                pool.compact();
            }
            int key = store.computeKey(3 * 1024 + 5, 3 * 1024 + 5, 0, 0, 0);
            EXPECT_EQ(store.tags(key, 0), (std::vector<int64_t>{1000, 1001, 1002, 1003}));
            for (int id = 1; id <= 16; ++id) {
                int offset, length;
                EXPECT_NE(store.findRecord(id, (id - 1) % layers, offset, length), nullptr) << id;
                // The other layers hold no record in the id's cell.
                for (int other = 0; other < layers; ++other) {
                    if (other != (id - 1) % layers) {
                        EXPECT_EQ(store.findRecord(id, other, offset, length), nullptr) << id;
                    }
                }
            }
        }
        EXPECT_EQ(pool.getBlockCount(), 0);
    }
}

}  // namespace
