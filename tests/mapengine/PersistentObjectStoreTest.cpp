// Persistent object store: records of every layer through commits, reopening, loading, deleting and compaction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PersistentStoreWorkload.h"
#include "StoreTestSupport.h"
#include "mapengine/ObjectQuery.h"
#include "mapengine/RecordFile.h"
#include "mawt/Rectangle.h"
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

// Ids read again find their records in memory without a look-up; once the store has dropped what it loaded (or a
// commit has moved records), the same ids are looked up and read from the files again.
TEST_F(PersistentStoreTest, IdsReadAgainAfterTheStoreDropsWhatItLoadedAreReadFromTheFiles) {
    create();
    std::mt19937 random(9);
    LayerModel model;
    for (int round = 0; round < 12; ++round) {
        stageChanges(*store, model, random, 60, 300);
        commit();
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& entry : model)
                store->queueIdLookup(entry.first.second, entry.first.first);
            ASSERT_TRUE(store->loadQueued()) << errorText();
            ASSERT_EQ(lookupDifferences(*store, model), "") << "round " << round << " pass " << pass;
        }
        if (round % 3 == 0)
            store->clearAll();
        else if (round % 3 == 1)
            store->clearLayer(round % 4);
    }
}

// Store files written by the previous release (by this test, with OSTREL_WRITE_PREVIOUS_STORE naming a folder)
// are kept in tests/mapengine/data/previous-store: the same work writes them alike byte for byte, and they open
// with every record.
TEST_F(PersistentStoreTest, FilesOfThePreviousReleaseOpenAndTheSameWorkWritesThemAlike) {
    create();
    std::mt19937 random(21);
    LayerModel model;
    for (int round = 0; round < 6; ++round) {
        stageChanges(*store, model, random, 40, 150);
        commit();
    }
    store.reset();
    const char* names[] = {"m.dat", "m.nod", "m.tlg"};
    const char* into = getenv("OSTREL_WRITE_PREVIOUS_STORE");
    if (into) {
        for (const char* name : names) {
            std::ofstream out(std::string(into) + "/" + name, std::ios::binary);
            out << medium.image(name);
        }
        GTEST_SKIP() << "written into " << into;
    }
    for (const char* name : names) {
        std::ifstream in(std::string(OSTREL_SOURCE_DIR "/tests/mapengine/data/previous-store/") + name,
                         std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::string previous((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(medium.image(name), previous) << name << " differs from the previous release's";
        medium.setBytes(name, previous);
    }
    ASSERT_TRUE(reopen()) << errorText();
    ASSERT_TRUE(loadEverything(*store)) << errorText();
    EXPECT_EQ(storeDifferences(*store, model), "");
}

// A query meets the cells beside a probe as far as the levels of the loaded records reach, not only as far as
// those of the records committed since the files were opened.
TEST_F(PersistentStoreTest, LoadedRecordsAtShallowLevelsReachQueriesBesideTheirCells) {
    create();
    std::mt19937 random(3);
    // Spans two of the first level's cells: it lives in the first of them and reaches into the second.
    stageRecord(*store, 2, objectRecord(1, 100, 100, 20000, 100, 0, random));
    commit();
    ASSERT_TRUE(reopen()) << errorText();
    ASSERT_TRUE(loadEverything(*store)) << errorText();
    stageRecord(*store, 2, objectRecord(2, 50000, 50000, 10, 10, 0, random));
    commit();
    Rectangle probe(20000, 150, 1, 1);
    ObjectQuery query;
    query.init(store.get(), 2, &probe, 1);
    std::vector<int> ids;
    const unsigned char* block;
    int offset, length;
    while (query.next(block, offset, length))
        ids.push_back(intOf(block + offset, 0));
    EXPECT_EQ(ids, std::vector<int>{1});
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

namespace {

std::string recordAt(RecordFile* file, int offset) {
    ErrorHolder e;
    int length = 0;
    const unsigned char* bytes = file->readRecord(offset, &length, e.err);
    EXPECT_EQ(e.err, nullptr);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : std::string();
}

std::string ints(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += bigEndian(v);
    return s;
}

// The records of a small tree, worked out by hand from the layout: layers of depth 2 and 1 in a 2^16 raster, id 5
// in both (a point at (100, 100) in layer 0: level 2, cells 0 and 0, key 0x200; one at (40000, 20000) in layer 1:
// level 1, cell 2 + 4 x 1, key 0x106). fuzz/make_persistent_store_seeds.py writes the same store.
TEST_F(PersistentStoreTest, TheRecordsOfATreeAreByteExact) {
    create({2, 1});
    unsigned char* a = static_cast<unsigned char*>(mbaseMalloc(12));
    unsigned char* b = static_cast<unsigned char*>(mbaseMalloc(12));
    std::string ra = ints({5, 100, 100}), rb = ints({5, 40000, 20000});
    memcpy(a, ra.data(), 12);
    memcpy(b, rb.data(), 12);
    EXPECT_EQ(store->computeKey(100, 100, 0, 0, 0), 0x200);
    EXPECT_EQ(store->computeKey(40000, 20000, 0, 0, 1), 0x106);
    store->put(0, a, 12, 0x200);
    store->put(1, b, 12, 0x106);
    commit();
    RecordFile* data = store->getFiles().getDataFile();
    RecordFile* nodes = store->getFiles().getNodeFile();
    EXPECT_EQ(recordAt(data, data->getRoot(3)), ints({16, 2, 2, 0, 2, 2, 1}));
    EXPECT_EQ(recordAt(data, data->getRoot(2)), ints({32, 16, 16}));
    std::string directory = recordAt(data, data->getRoot(1));
    ASSERT_EQ(directory.size(), 8u);
    EXPECT_EQ(intAt(directory, 0), 5);
    EXPECT_EQ(recordAt(data, intAt(directory, 4)), ints({5, 0x106, 5, 0x200}));

    // Root: two empty cells, children 0 and 6, bits 0 (layer 0 below cell 0) and 1 + 2 x 6 (layer 1 below cell 6).
    std::string root = recordAt(nodes, data->getRoot(0));
    ASSERT_EQ(root.size(), 8u + 64u + 4u);
    EXPECT_EQ(root.substr(0, 8), ints({0, 0}));
    for (int cell = 0; cell < 16; ++cell)
        EXPECT_EQ(intAt(root, 8 + 4 * cell) != 0, cell == 0 || cell == 6) << cell;
    EXPECT_EQ(root.substr(72), bytesOf({0x01, 0x20, 0, 0}));
    std::string left = recordAt(nodes, intAt(root, 8));
    ASSERT_EQ(left.size(), 8u + 64u + 2u);
    EXPECT_EQ(left.substr(0, 8), ints({0, 0}));
    EXPECT_EQ(left.substr(72), bytesOf({0x01, 0}));
    std::string deepest = recordAt(nodes, intAt(left, 8));
    ASSERT_EQ(deepest.size(), 4u);
    EXPECT_EQ(recordAt(data, intAt(deepest, 0)), ints({12}) + ra);
    std::string right = recordAt(nodes, intAt(root, 8 + 24));
    ASSERT_EQ(right.size(), 8u + 64u + 2u);
    EXPECT_EQ(intAt(right, 0), 0);
    EXPECT_EQ(recordAt(data, intAt(right, 4)), ints({12}) + rb);
    EXPECT_EQ(right.substr(8), std::string(66, '\0'));
}

// An object staged again with a box in the same cell leaves its page of the id index as it is: only a pair whose cell
// key changes makes the commit write its page, and with it the page directory, anew.
TEST_F(PersistentStoreTest, APageIsWrittenAnewOnlyWhenOneOfItsPairsChanges) {
    struct Row {
        const char* name;
        int x;
        bool pageWritten;
    };
    for (Row row : {Row{"same box", 1007, false}, Row{"box in another cell", 50000, true}}) {
        create({2});
        std::mt19937 random(5);
        for (int id = 1; id <= 300; ++id)
            stageRecord(*store, 0, objectRecord(id, 1000 + id, 2000, 1, 1, 8, random));
        commit();
        RecordFile* data = store->getFiles().getDataFile();
        int directory = data->getRoot(1);
        std::string pages = recordAt(data, directory);
        ASSERT_EQ(pages.size(), 8u) << row.name;
        int page = intAt(pages, 4);
        EXPECT_EQ(store->computeKey(row.x, 2000, 1, 1, 0) == store->computeKey(1007, 2000, 1, 1, 0), !row.pageWritten)
            << row.name;
        std::string changed = objectRecord(7, row.x, 2000, 1, 1, 40, random);
        stageRecord(*store, 0, changed);
        store->commit();
        ASSERT_TRUE(store->saveTree()) << errorText();
        int length = 0;
        bool written = data->getRoot(1) != directory || data->find(directory, &length) != nullptr ||
                       data->find(page, &length) != nullptr;
        EXPECT_EQ(written, row.pageWritten) << row.name;
        ASSERT_TRUE(store->commitAll()) << errorText();
        ASSERT_TRUE(reopen()) << errorText();
        store->queueIdLookup(7, 0);
        ASSERT_TRUE(store->loadQueued()) << errorText();
        int offset = 0;
        const unsigned char* block = store->findRecord(7, 0, offset, length);
        ASSERT_NE(block, nullptr) << row.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block) + offset, static_cast<size_t>(length)), changed)
            << row.name;
    }
}

// An id held in several layers has one (id, cell key) pair per layer, side by side in its page: a reader of the
// index finds every pair of the id, one for the cell of each layer that holds it.
TEST_F(PersistentStoreTest, AnIdInSeveralLayersHasOnePairPerLayerSideBySideInItsPage) {
    create({2, 2, 1});
    std::mt19937 random(4);
    struct Placed {
        int id, layer, x, y, key;
    };
    // The keys name the cells of the boxes: 4 bits a level from the top one up (x in the low 2, y in the next 2),
    // the depth above them.
    const std::vector<Placed> placed = {{7, 0, 100, 100, 0x200},   {42, 0, 40000, 100, 0x212},
                                        {42, 1, 100, 40000, 0x248}, {42, 2, 40000, 40000, 0x10A},
                                        {50, 2, 100, 100, 0x100}};
    LayerModel model;
    for (const Placed& p : placed) {
        EXPECT_EQ(store->computeKey(p.x, p.y, 1, 1, p.layer), p.key) << p.id << " in layer " << p.layer;
        std::string r = objectRecord(p.id, p.x, p.y, 1, 1, 3, random);
        stageRecord(*store, p.layer, r);
        model[{p.layer, p.id}] = r;
    }
    commit();
    auto page = [&] {
        RecordFile* data = store->getFiles().getDataFile();
        std::string directory = recordAt(data, data->getRoot(1));
        EXPECT_EQ(directory.size(), 8u) << "one page";
        return directory.size() == 8u ? recordAt(data, intAt(directory, 4)) : std::string();
    };
    // The pairs of one id lie in the order the save meets the layers, the last layer first.
    EXPECT_EQ(page(), ints({7, 0x200, 42, 0x10A, 42, 0x248, 42, 0x212, 50, 0x100}));
    // The object leaves one layer: only that layer's pair goes.
    store->put(1, nullptr, 0, 42);
    model.erase({1, 42});
    commit();
    EXPECT_EQ(page(), ints({7, 0x200, 42, 0x10A, 42, 0x212, 50, 0x100}));
    ASSERT_TRUE(reopen());
    for (int layer = 0; layer < 3; ++layer)
        store->queueIdLookup(42, layer);
    ASSERT_TRUE(store->loadQueued());
    model.erase({0, 7});
    model.erase({2, 50});
    EXPECT_EQ(lookupDifferences(*store, model), "");
    int offset, length;
    EXPECT_EQ(store->findRecord(42, 1, offset, length), nullptr);
}

}  // namespace

namespace {

// A node record reached twice (here: two children of the root naming one record) is a damaged file; loading it
// twice would show its objects twice and free its records twice.
TEST_F(PersistentStoreTest, ANodeRecordReachedTwiceIsFileCorrupt) {
    create({2});
    std::mt19937 random(5);
    stageRecord(*store, 0, objectRecord(1, 100, 100, 0, 0, 0, random));
    commit();
    RecordFile* data = store->getFiles().getDataFile();
    RecordFile* nodes = store->getFiles().getNodeFile();
    std::string root = recordAt(nodes, data->getRoot(0));
    ASSERT_EQ(root.size(), 4u + 64u + 2u);
    int child = intAt(root, 4);
    ASSERT_NE(child, 0);
    std::string twice = bigEndian(0) + bigEndian(child) + std::string(16, '\0') + bigEndian(child) +
                        std::string(40, '\0') + bytesOf({0x21, 0});
    ErrorHolder e;
    nodes->remove(data->getRoot(0), e.err);
    data->setRoot(0, nodes->writeRecord(ubytes(twice), static_cast<int>(twice.size()), e.err));
    ASSERT_EQ(e.err, nullptr);
    ASSERT_TRUE(store->prepareCommit() && store->writeLog() && store->applyCommit() && store->clearLog());
    ASSERT_TRUE(reopen());
    EXPECT_FALSE(loadEverything(*store));
    EXPECT_EQ(errorText(), "File corrupt @ " + std::to_string(child));
}

}  // namespace

namespace {

// The log steps run without the store lock while other threads read the files under it: their failure is kept at
// once but closes the files, and is told, only at the next call under the lock.
TEST_F(PersistentStoreTest, AFailedLogStepClosesTheFilesOnlyUnderTheLock) {
    create({2});
    SaveListener listener;
    store->setListener(&listener, true);
    std::mt19937 random(5);
    stageRecord(*store, 0, objectRecord(1, 100, 100, 0, 0, 0, random));
    store->commit();
    ASSERT_TRUE(store->saveTree() && store->prepareCommit());
    medium.failAt = medium.operations + 1;
    EXPECT_FALSE(store->writeLog());
    medium.failAt = 0;
    EXPECT_TRUE(store->hasError());
    EXPECT_TRUE(store->getFiles().isOpen());
    EXPECT_EQ(listener.errors, 0);
    EXPECT_FALSE(store->saveTree());
    EXPECT_FALSE(store->getFiles().isOpen());
    EXPECT_EQ(listener.errors, 1);
    EXPECT_EQ(errorText().rfind("Write error @ ", 0), 0u) << errorText();
    store->setListener(&listener, false);
}

}  // namespace
