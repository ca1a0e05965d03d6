// Persistent object store: records of every layer through commits, reopening, loading, deleting and compaction.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PersistentStoreWorkload.h"
#include "StoreTestSupport.h"
#include "mapengine/RecordFile.h"
#include "mbase/MemoryManager.h"
#include "mutil/Listener.h"

namespace {

int maxOf(const std::vector<int>& v) {
    int m = 0;
    for (int d : v)
        m = d > m ? d : m;
    return m;
}

class PersistentStoreTest : public CrashMediumTest {
protected:
    void TearDown() override {
        store.reset();
        EXPECT_EQ(pool.getBlockCount(), 0);
        CrashMediumTest::TearDown();
    }
    void create(const std::vector<int>& depths = WORKLOAD_DEPTHS) {
        store.reset(new PersistentObjectStore(&pool));
        ASSERT_TRUE(store->openFiles("m", 3, true));
        ASSERT_TRUE(store->configure(WORKLOAD_BITS, 2, maxOf(depths), static_cast<int>(depths.size()), depths.data()));
    }
    bool reopen() {
        store.reset(new PersistentObjectStore(&pool));
        return store->openFiles("m", 3, false) && store->openTree();
    }
    std::string errorText() const { return store->getError() ? messageOf(store->getError()) : ""; }
    void commit() {
        store->commit();
        ASSERT_TRUE(store->commitAll()) << errorText();
    }

    MemoryManager pool{4096};
    std::unique_ptr<PersistentObjectStore> store;
};

TEST_F(PersistentStoreTest, EveryLayersRecordsSurviveCommitsAndReopening) {
    create();
    std::mt19937 random(7);
    LayerModel model;
    const int ids = 400;
    for (int round = 0; round < 40; ++round) {
        stageChanges(*store, model, random, 60, ids);
        commit();
        // Between rounds the store unloads in the ways its owner uses.
        if (round % 7 == 3)
            store->clearAll();
        if (round % 7 == 5)
            store->clearLayer(round % 4);
        if (round % 5 == 4) {
            ASSERT_TRUE(reopen()) << errorText();
            ASSERT_TRUE(loadEverything(*store)) << errorText();
            ASSERT_EQ(storeDifferences(*store, model), "") << "round " << round;
        }
    }
    // Lookups by id alone load the cells of those ids.
    ASSERT_TRUE(reopen());
    for (const auto& entry : model)
        store->queueIdLookup(entry.first.second, entry.first.first);
    ASSERT_TRUE(store->loadQueued()) << errorText();
    ASSERT_EQ(lookupDifferences(*store, model), "");
}

TEST_F(PersistentStoreTest, FreshFilesGetAllFourRootsAtTheFirstSave) {
    create({2, 1});
    ASSERT_TRUE(store->commitAll());
    RecordFile* data = store->getFiles().getDataFile();
    EXPECT_NE(data->getRoot(3), 0);
    EXPECT_NE(data->getRoot(1), 0);
    EXPECT_NE(data->getRoot(2), 0);
    // An empty tree has no root node record.
    EXPECT_EQ(data->getRoot(0), 0);
    std::mt19937 random(1);
    stageRecord(*store, 0, objectRecord(5, 10, 10, 3, 3, 4, random));
    commit();
    EXPECT_NE(store->getFiles().getDataFile()->getRoot(0), 0);
}

TEST_F(PersistentStoreTest, OpeningWithoutATreeAndCreatingOneTwiceFail) {
    store.reset(new PersistentObjectStore(&pool));
    ASSERT_TRUE(store->openFiles("m", 3, true));
    EXPECT_FALSE(store->openTree());
    EXPECT_EQ(errorText(), "Cannot open a tree in an empty file.");

    create({1});
    ASSERT_TRUE(store->commitAll());
    store.reset(new PersistentObjectStore(&pool));
    ASSERT_TRUE(store->openFiles("m", 3, false));
    int depth = 1;
    EXPECT_FALSE(store->configure(WORKLOAD_BITS, 2, 1, 1, &depth));
    EXPECT_EQ(errorText(), "Cannot create a tree on an file which already contains a tree.");
}

TEST_F(PersistentStoreTest, AFullPageSplitsInHalvesThatBothKeepTheirFirstIds) {
    create({2});
    std::mt19937 random(3);
    for (int id = 1; id <= 1025; ++id)
        stageRecord(*store, 0, objectRecord(id * 2, id * 7 % 60000, id * 13 % 60000, 1, 1, 0, random));
    commit();
    ASSERT_EQ(store->getPageCount(), 2);
    EXPECT_EQ(store->getPagePairs(0), 512);
    EXPECT_EQ(store->getPagePairs(1), 513);
    EXPECT_EQ(store->getPageFirstId(0), 2);
    EXPECT_EQ(store->getPageFirstId(1), 2 * 513);
    ASSERT_TRUE(reopen());
    ASSERT_EQ(store->getPageCount(), 2);
    EXPECT_EQ(store->getPageFirstId(1), 2 * 513);
}

TEST_F(PersistentStoreTest, RemovingAPagesFirstIdMovesItsFirstId) {
    create({2});
    std::mt19937 random(3);
    for (int id = 1; id <= 1025; ++id)
        stageRecord(*store, 0, objectRecord(id, id * 7 % 60000, 5, 1, 1, 0, random));
    commit();
    store->put(0, nullptr, 0, 513);
    commit();
    ASSERT_TRUE(reopen());
    EXPECT_EQ(store->getPageFirstId(1), 514);
}

TEST_F(PersistentStoreTest, ASmallerIdThanTheFirstPagesFirstIdLowersItSoDeletingTheLayerWorks) {
    create({2, 2});
    std::mt19937 random(3);
    stageRecord(*store, 0, objectRecord(100, 5, 5, 1, 1, 0, random));
    commit();
    stageRecord(*store, 0, objectRecord(50, 9, 9, 1, 1, 0, random));
    commit();
    ASSERT_TRUE(reopen());
    EXPECT_EQ(store->getPageFirstId(0), 50);
    ASSERT_TRUE(store->deleteLayer(0)) << errorText();
    ASSERT_TRUE(store->commitAll());
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(loadEverything(*store));
    EXPECT_EQ(storeDifferences(*store, LayerModel()), "");
}

TEST_F(PersistentStoreTest, AnIdInTwoLayersKeepsBothObjectsThroughChangesAndDeletes) {
    create({2, 2, 1});
    std::mt19937 random(9);
    LayerModel model;
    for (int layer = 0; layer < 3; ++layer) {
        std::string r = objectRecord(42, 100 * (layer + 1), 200, 3, 3, layer, random);
        stageRecord(*store, layer, r);
        model[{layer, 42}] = r;
    }
    commit();
    std::string moved = objectRecord(42, 40000, 40000, 5, 5, 9, random);
    stageRecord(*store, 1, moved);
    model[{1, 42}] = moved;
    store->put(2, nullptr, 0, 42);
    model.erase({2, 42});
    commit();
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(loadEverything(*store));
    EXPECT_EQ(storeDifferences(*store, model), "");
    ASSERT_TRUE(reopen());
    for (int layer = 0; layer < 3; ++layer)
        store->queueIdLookup(42, layer);
    ASSERT_TRUE(store->loadQueued());
    EXPECT_EQ(lookupDifferences(*store, model), "");
    int offset, length;
    EXPECT_EQ(store->findRecord(42, 2, offset, length), nullptr);
    ASSERT_TRUE(store->deleteLayer(0)) << errorText();
    model.erase({0, 42});
    ASSERT_TRUE(store->commitAll());
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(loadEverything(*store));
    EXPECT_EQ(storeDifferences(*store, model), "");
}

TEST_F(PersistentStoreTest, AnEmptiedCellAndItsNodeLoseTheirRecords) {
    create({3});
    std::mt19937 random(5);
    stageRecord(*store, 0, objectRecord(1, 100, 100, 2, 2, 0, random));
    commit();
    int64_t freeBefore = 0;
    store->size(&freeBefore);
    store->put(0, nullptr, 0, 1);
    commit();
    EXPECT_EQ(store->getFiles().getDataFile()->getRoot(0), 0);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(store->getFiles().getDataFile()->getRoot(0), 0);
    EXPECT_EQ(store->getStoredTotal(), 0);
}

TEST_F(PersistentStoreTest, DeletingEverythingEmptiesTheStore) {
    create();
    std::mt19937 random(11);
    LayerModel model;
    stageChanges(*store, model, random, 200, 300);
    commit();
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(store->deleteAll());
    ASSERT_TRUE(store->commitAll());
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(loadEverything(*store));
    EXPECT_EQ(storeDifferences(*store, LayerModel()), "");
    EXPECT_EQ(store->getFiles().getDataFile()->getRoot(0), 0);
}

TEST_F(PersistentStoreTest, DeletingALayerWhoseIdsAreMissingFromTheIndexIsFileCorrupt) {
    create({2});
    std::mt19937 random(5);
    stageRecord(*store, 0, objectRecord(7, 100, 100, 2, 2, 0, random));
    commit();
    // An index page that lost its pair: rewrite the page record as an empty-looking one with another id.
    RecordFile* data = store->getFiles().getDataFile();
    ErrorHolder e;
    int length = 0;
    const unsigned char* dir = data->readRecord(data->getRoot(1), &length, e.err);
    ASSERT_EQ(length, 8);
    int pageOffset = intOf(dir, 4);
    std::string page = bigEndian(8) + bigEndian(0);
    data->remove(pageOffset, e.err);
    int fresh = data->writeRecord(ubytes(page), 8, e.err);
    std::string directory = bigEndian(0) + bigEndian(fresh);
    data->remove(data->getRoot(1), e.err);
    data->setRoot(1, data->writeRecord(ubytes(directory), 8, e.err));
    ASSERT_EQ(e.err, nullptr);
    ASSERT_TRUE(store->prepareCommit());
    ASSERT_TRUE(store->writeLog() && store->applyCommit() && store->clearLog());
    ASSERT_TRUE(reopen());
    EXPECT_FALSE(store->deleteLayer(0));
    EXPECT_EQ(errorText(), "File corrupt");
    EXPECT_FALSE(store->getFiles().isOpen());
}

// Listener that counts the saves' notifications and answers code 2 with a fixed value.
struct SaveListener : Listener {
    int answer = 0;
    int begun = 0, written = 0, errors = 0;
    int notification(ListenerSupport*, MWORD w1, MWORD, MWORD, MWORD, MWORD, MWORD) override {
        if (w1 == 1)
            ++errors;
        if (w1 == 2)
            ++begun;
        if (w1 == 3)
            ++written;
        return w1 == 2 ? answer : 0;
    }
};

TEST_F(PersistentStoreTest, SavesTellTheOwnerBeforeAndAfterAndErrorsOnce) {
    create({1});
    SaveListener listener;
    store->setListener(&listener, true);
    ASSERT_TRUE(store->saveTree());
    EXPECT_EQ(listener.begun, 1);
    EXPECT_EQ(listener.written, 0);
    listener.answer = 1;
    ASSERT_TRUE(store->saveTree());
    EXPECT_EQ(listener.written, 1);
    store->fail(new Exception(String("boom")));
    store->fail(new Exception(String("second")));
    EXPECT_EQ(listener.errors, 1);
    EXPECT_EQ(errorText(), "boom");
    EXPECT_FALSE(store->saveTree());
    store->setListener(&listener, false);
}

TEST_F(PersistentStoreTest, CompactShrinksTheFilesAndKeepsEveryRecord) {
    create();
    std::mt19937 random(21);
    LayerModel model;
    const int ids = 600;
    for (int round = 0; round < 12; ++round) {
        stageChanges(*store, model, random, 150, ids);
        commit();
    }
    // Many removals leave free space behind.
    for (int round = 0; round < 6; ++round) {
        for (auto it = model.begin(); it != model.end();) {
            if (random() % 3) {
                store->put(it->first.first, nullptr, 0, it->first.second);
                it = model.erase(it);
            } else {
                ++it;
            }
        }
        commit();
    }
    int64_t freeBefore = 0, freeAfter = 0;
    int64_t sizeBefore = store->size(&freeBefore);
    ASSERT_TRUE(store->compact(4000)) << errorText();
    int64_t sizeAfter = store->size(&freeAfter);
    EXPECT_LT(sizeAfter, sizeBefore);
    EXPECT_LE(freeAfter, freeBefore);
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(loadEverything(*store));
    EXPECT_EQ(storeDifferences(*store, model), "");
}

}  // namespace
