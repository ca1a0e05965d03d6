// Persistent maps: a map fed once comes back from its store after a restart, with its header, info and objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PersistentMapFixture.h"
#include "mapengine/ObjectQuery.h"
#include "mapengine/PersistentObjectStore.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/RecordFile.h"
#include "mapengine/StoreFileSet.h"
#include "mapengine/StoreMedium.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mawt/Rectangle.h"
#include "mutil/Listener.h"
#include "platform/os/Clock.h"
#include "support/LoggedRuntimeTest.h"

using namespace maptest;

namespace {

std::string text(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s.charAt(i));
    return out;
}

std::u16string u16(const String& s) {
    std::u16string out;
    for (int i = 0; i < s.length(); ++i)
        out += s.charAt(i);
    return out;
}

class Recorder : public Listener {
public:
    int notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD, MWORD w4, MWORD, MWORD) override {
        codes.push_back(static_cast<int>(w1));
        if (w1 == 0)
            layers.push_back(static_cast<int>(w4));
        (void)w2;
        return 0;
    }
    std::vector<int> codes;
    std::vector<int> layers;
};

std::string fileBytes(const std::string& path) {
    std::string s;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            s.append(buffer, n);
        fclose(f);
    }
    return s;
}

class PersistentMapTest : public PersistentMapFixture {
protected:
    static MapShape shape() {
        MapShape m;
        m.layers = {{"pois", 300, 1, {MGenericDescriptor::INT}}, {"roads", 20, 2, {MGenericDescriptor::SHORT}}};
        return m;
    }
    void feedNewMap() { PersistentMapFixture::feedNewMap(shape()); }
    bool reopen() {
        delete map;
        map = new PersistentPMap;
        return map->openStore("m");
    }
    // Puts a seed of the persistent store's fuzz corpus (written by fuzz/make_persistent_store_seeds.py: two
    // big-endian 16-bit sizes, then the ".dat" and ".nod" files) on the medium under "m".
    void loadSeed(const std::string& name) {
        std::string input = fileBytes(std::string(OSTREL_SOURCE_DIR) + "/fuzz/corpus/PersistentStoreOpenFuzzer/" + name);
        ASSERT_GT(input.size(), 4u);
        size_t dat = (static_cast<unsigned char>(input[0]) << 8) | static_cast<unsigned char>(input[1]);
        size_t nod = (static_cast<unsigned char>(input[2]) << 8) | static_cast<unsigned char>(input[3]);
        medium.setBytes("m.dat", input.substr(4, dat));
        medium.setBytes("m.nod", input.substr(4 + dat, nod));
    }
    std::string attribute(int v) {
        std::string a;
        put32(a, v);
        return a;
    }
    void addPoints(int from, int to) {
        std::vector<std::string> records;
        for (int id = from; id < to; ++id)
            records.push_back(pointRecord(id, id * 37 % 4000, id * 91 % 4000, attribute(id)));
        Lists lists(records, {});
        map->updateLayer(lists.lists, 0);
    }
    std::vector<int> ids(int layer) {
        VLKObjectCursor* cursor = map->createCursor();
        cursor->init(map->layers[layer], nullptr, 0, -1);
        std::vector<int> out;
        while (VLKObject* o = cursor->next())
            out.push_back(o->id);
        delete cursor;
        std::sort(out.begin(), out.end());
        return out;
    }
    void loadAll() {
        int pairs[] = {0, 0, 1, 0};
        map->queueArea(0, 0, 4096, 4096, pairs, 2);
        map->loadQueued();
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i)
            v.push_back(i);
        return v;
    }
};

TEST_F(PersistentMapTest, AMapComesBackFromItsStoreWithHeaderAndObjects) {
    feedNewMap();
    EXPECT_TRUE(map->instanceof(380));
    EXPECT_TRUE(map->instanceof(301));
    EXPECT_TRUE(map->idsFixed);
    addPoints(1, 200);
    std::vector<std::pair<int, int>> road = {{100, 100}, {300, 120}, {500, 400}};
    Lists lines({lineRecord(7, road, "\x01\x02")}, {});
    map->updateLayer(lines.lists, 1);
    map->commit();
    ASSERT_EQ(map->getStoreError(), nullptr);

    ASSERT_TRUE(reopen()) << text(map->getStoreError()->getMessage());
    EXPECT_EQ(map->layerCount, 2);
    EXPECT_EQ(map->rasterWidth, 4096);
    EXPECT_EQ(text(map->layers[1]->name), "roads");
    EXPECT_EQ(map->layers[0]->objectCount, 300);
    EXPECT_TRUE(map->infoRead);
    EXPECT_EQ(map->getStoredBytes(-1), map->getStoredBytes(0) + map->getStoredBytes(1));
    EXPECT_GT(map->getStoredBytes(0), 199 * 16);
    loadAll();
    EXPECT_EQ(ids(0), range(1, 200));
    EXPECT_EQ(ids(1), std::vector<int>{7});
    VLKObject object;
    map->getStore()->queueIdLookup(150, 0);
    map->loadQueued();
    ASSERT_TRUE(map->loadObject(map->layers[0], &object, 150));
    EXPECT_EQ(object.id, 150);
}

// Point records stay points in a store made afresh and in one opened again: attributes that read as a large extent
// do not send a probe on one point of a crowded cell into its neighbours' records.
TEST_F(PersistentMapTest, PointsOfAStoredMapHaveNoExtent) {
    MapShape m;
    m.layers = {{"pois", 300, 1, {MGenericDescriptor::INT, MGenericDescriptor::INT}}};
    PersistentMapFixture::feedNewMap(m);
    std::string farAway = attribute(4000) + attribute(4000);
    std::vector<std::string> records;
    int id = 1;
    for (int cell = 640; cell <= 704; cell += 64)
        for (int i = 0; i < 12; ++i)
            records.push_back(pointRecord(id++, cell + 4 + 5 * (i % 4), cell + 4 + 5 * (i / 4), farAway));
    Lists lists(records, {});
    map->updateLayer(lists.lists, 0);
    auto candidates = [this] {
        Rectangle probe(708, 708, 0, 0);
        ObjectQuery query;
        query.init(map->store, 0, &probe, 1);
        int read = 0;
        const unsigned char* block;
        int offset, length;
        while (query.next(block, offset, length))
            ++read;
        return read;
    };
    EXPECT_EQ(candidates(), 1);
    map->commit();
    ASSERT_EQ(map->getStoreError(), nullptr);

    ASSERT_TRUE(reopen());
    int pairs[] = {0, 0};
    map->queueArea(0, 0, 4096, 4096, pairs, 1);
    map->loadQueued();
    ASSERT_EQ(ids(0), range(1, 25));
    EXPECT_EQ(candidates(), 1);
}

TEST_F(PersistentMapTest, ChangesMergeWithTheStoredVersionsAfterAReopening) {
    feedNewMap();
    std::vector<std::pair<int, int>> road = {{100, 100}, {300, 120}, {500, 400}};
    Lists lines({lineRecord(7, road, "\x01\x02")}, {});
    map->updateLayer(lines.lists, 1);
    map->commit();
    ASSERT_TRUE(reopen());
    std::vector<std::pair<int, int>> moved = {{100, 100}, {310, 130}, {520, 420}};
    Lists change({}, {lineChange(7, moved)});
    map->updateLayer(change.lists, 1);
    map->commit();
    ASSERT_TRUE(reopen());
    map->getStore()->queueIdLookup(7, 1);
    map->loadQueued();
    int offset = 0, length = 0;
    const unsigned char* block = map->getStore()->findRecord(7, 1, offset, length);
    ASSERT_NE(block, nullptr);
    // The attributes of the stored version stay behind the new steps.
    std::string merged(reinterpret_cast<const char*>(block + offset), static_cast<size_t>(length));
    EXPECT_EQ(merged.substr(merged.size() - 2), "\x01\x02");
    EXPECT_NE(merged.find(steps(moved)), std::string::npos);
}

TEST_F(PersistentMapTest, TheFirstSaveOfAFreshStoreWritesTheMapInfoRecord) {
    // With savedGeneration starting at the generation (0), nothing was written and the store could not reopen.
    feedNewMap();
    addPoints(1, 3);
    map->commit();
    EXPECT_NE(map->getStore()->getMapRoot(0), 0);
    EXPECT_NE(map->getStore()->getMapRoot(1), 0);
    ASSERT_TRUE(reopen());
}

TEST_F(PersistentMapTest, OnlyChangedMapRecordsAreRewritten) {
    feedNewMap();
    addPoints(1, 10);
    map->commit();
    PersistentObjectStore* store = map->getStore();
    int info = store->getMapRoot(0), header = store->getMapRoot(1);
    addPoints(10, 20);
    map->commit();
    EXPECT_EQ(store->getMapRoot(0), info);
    EXPECT_EQ(store->getMapRoot(1), header);
    unsigned char flags[] = {1, 0};
    map->clearLayers(flags, 2);
    map->commit();
    EXPECT_NE(store->getMapRoot(0), info);
    EXPECT_EQ(store->getMapRoot(1), header);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(map->generation, 1);
    loadAll();
    EXPECT_EQ(ids(0), std::vector<int>());
}

TEST_F(PersistentMapTest, TheMapInfoRecordIsByteExact) {
    feedNewMap();
    map->infoText = String(u"Z\u00fcrich \u20ac");
    map->headerValue = -1.0;
    addPoints(1, 2);
    map->lastUpdatedLayer = -1;
    map->generation = 3;
    map->commit();
    PersistentObjectStore* store = map->getStore();
    int length = 0;
    unsigned char* bytes = store->readDataRecordCopy(store->getMapRoot(0), &length);
    ASSERT_NE(bytes, nullptr);
    std::string got(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    // -1.0 is 0xBFF0000000000000; the text as UTF-8: "Z", c3 bc, "rich ", e2 82 ac.
    std::string want("\xBF\xF0\0\0\0\0\0\0" "\0\0\0\x03" "\xFF\xFF\xFF\xFF" "\0\0\0\x0B" "Z\xC3\xBCrich \xE2\x82\xAC", 31);
    EXPECT_EQ(got, want);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(u16(map->infoText), u"Z\u00fcrich \u20ac");
    EXPECT_EQ(map->generation, 3);
    EXPECT_EQ(map->headerValue, -1.0);
    EXPECT_EQ(map->lastUpdatedLayer, -1);
}

TEST_F(PersistentMapTest, InfoTextsInUtf8) {
    struct Row {
        const char* name;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        {"ascii stays as it was", "Berlin 2", u"Berlin 2"},
        {"two-byte", "\xC3\xA4", u"\u00e4"},
        {"three-byte", "\xE2\x82\xAC", u"\u20ac"},
        {"four-byte pair", "\xF0\x9F\x97\xBA", u"\U0001F5FA"},
        {"a lone continuation byte", "a\x80" "b", u"a?b"},
        {"a cut sequence", "a\xE2\x82", u"a??"},
        {"an overlong form", "\xC0\xAF", u"??"},
    };
    for (const Row& row : rows) {
        String decoded = PersistentPMap::decodeInfoText(reinterpret_cast<const unsigned char*>(row.bytes.data()),
                                                        static_cast<int>(row.bytes.size()));
        EXPECT_EQ(u16(decoded), row.text) << row.name;
        if (row.text.find(u'?') != std::u16string::npos)
            continue;
        unsigned char* out = nullptr;
        int n = 0;
        PersistentPMap::encodeInfoText(String(row.text.c_str()), out, n);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), row.bytes) << row.name;
        delete[] out;
    }
}

TEST_F(PersistentMapTest, MissingFilesFailToOpenAndAFreshStoreTakesOver) {
    map = new PersistentPMap;
    EXPECT_FALSE(map->openStore("m"));
    EXPECT_NE(map->getStoreError(), nullptr);
    feedNewMap();
    addPoints(1, 5);
    map->commit();
    ASSERT_TRUE(reopen());
}

TEST_F(PersistentMapTest, AfterAStoreErrorTheMapTouchesTheStoreNoMore) {
    feedNewMap();
    addPoints(1, 5);
    map->commit();
    Recorder recorder;
    map->setListener(&recorder, true);
    map->getStore()->fail(new Exception(String("disk gone")));
    EXPECT_NE(logText().find("Exception: disk gone"), std::string::npos);
    ASSERT_EQ(recorder.codes, std::vector<int>{2});
    long before = medium.operations;
    map->commit();
    map->clearCache(-1);
    map->loadQueued();
    addPoints(5, 8);
    EXPECT_EQ(medium.operations, before);
    map->setListener(&recorder, false);
}

// The store thread keeps asking for areas of a map whose store failed: nothing may pile up for a load that never
// comes.
TEST_F(PersistentMapTest, AfterAStoreErrorAreasAreNoLongerQueued) {
    feedNewMap();
    addPoints(1, 5);
    map->commit();
    map->getStore()->fail(new Exception(String("disk gone")));
    int pairs[] = {0, 0, 1, 0};
    for (int pass = 0; pass < 50; ++pass) {
        map->queueArea(0, 0, 4096, 4096, pairs, 2);
        map->loadQueued();
    }
    EXPECT_EQ(map->getStore()->getQueuedLookups(), 0);
}

TEST_F(PersistentMapTest, CompactShrinksTheFilesAndKeepsEveryObject) {
    feedNewMap();
    for (int round = 0; round < 4; ++round) {
        addPoints(1, 300);
        map->commit();
    }
    // Dropping the layer and storing half of it again leaves free space behind.
    unsigned char flags[] = {1, 0};
    map->clearLayers(flags, 2);
    map->commit();
    addPoints(1, 150);
    map->commit();
    ASSERT_GT(map->storeFreeBytes, 0);
    int64_t sizeBefore = map->storeSize, freeBefore = map->storeFreeBytes;
    map->compact(2000);
    ASSERT_EQ(map->getStoreError(), nullptr);
    EXPECT_LT(map->storeSize, sizeBefore);
    EXPECT_LE(map->storeFreeBytes, freeBefore);
    ASSERT_TRUE(reopen());
    loadAll();
    EXPECT_EQ(ids(0), range(1, 150));
}

TEST_F(PersistentMapTest, AnUnreadableHeaderFailsTheOpeningWithItsLogLine) {
    feedNewMap();
    addPoints(1, 3);
    PersistentObjectStore* store = map->getStore();
    map->commit();
    // A header record that ends too early.
    store->removeDataRecord(store->getMapRoot(1));
    unsigned char stub[] = {0, 1, 'x'};
    store->setMapRoot(1, store->writeDataRecord(stub, 3));
    store->commitAll();
    EXPECT_FALSE(reopen());
    EXPECT_NE(logText().find("VLKPMap::createFromFile(): error readHeader"), std::string::npos);
    EXPECT_NE(map->getStoreError(), nullptr);
}

}  // namespace

namespace {

// A store written by fuzz/make_persistent_store_seeds.py (Python's struct and zlib, from the documented layout).
TEST_F(PersistentMapTest, AStoreWrittenByAnIndependentWriterOpens) {
    ASSERT_NO_FATAL_FAILURE(loadSeed("two-layers"));
    map = new PersistentPMap;
    ASSERT_TRUE(map->openStore("m")) << text(map->getStoreError()->getMessage());
    EXPECT_EQ(u16(map->infoText), u"Stadt \u00fc");
    EXPECT_EQ(text(map->name), "map");
    ASSERT_EQ(map->layerCount, 2);
    for (int layer = 0; layer < 2; ++layer)
        map->getStore()->queueIdLookup(5, layer);
    map->loadQueued();
    VLKObject object;
    ASSERT_TRUE(map->loadObject(map->layers[0], &object, 5));
    ASSERT_TRUE(map->loadObject(map->layers[1], &object, 5));
    int offset = 0, length = 0;
    const unsigned char* block = map->getStore()->findRecord(5, 1, offset, length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + offset), 12),
              std::string("\0\0\0\x05\0\0\x9c\x40\0\0\x4e\x20", 12));
    // Deleting layer 0 finds its id in the index; layer 1 keeps its object.
    map->clearLayerData(0);
    map->commit();
    ASSERT_TRUE(reopen());
    map->getStore()->queueIdLookup(5, 1);
    map->loadQueued();
    EXPECT_NE(map->getStore()->findRecord(5, 1, offset, length), nullptr);
    EXPECT_EQ(map->getStore()->findRecord(5, 0, offset, length), nullptr);
}

// A stored tree of one layer under a stored map header of two (written by the same script): the map could take
// objects for a layer the tree has no place for, so the store is a damaged file.
TEST_F(PersistentMapTest, AStoredTreeWithFewerLayersThanTheMapIsADamagedFile) {
    ASSERT_NO_FATAL_FAILURE(loadSeed("layers-disagree"));
    map = new PersistentPMap;
    bool opened = map->openStore("m");
    // An answer of the service for the second layer, as it comes when the service finds the stored header current.
    Lists lists({pointRecord(7, 100, 100)}, {});
    map->updateLayer(lists.lists, 1);
    EXPECT_FALSE(opened);
    ASSERT_NE(map->getStoreError(), nullptr);
    EXPECT_EQ(text(map->getStoreError()->getMessage()).rfind("File corrupt @ ", 0), 0u)
        << text(map->getStoreError()->getMessage());
}

// A stored object whose record ends before the points it announces (written by the same script) is a damaged file:
// loading it fails the store instead of handing painters an object that reads past its record.
TEST_F(PersistentMapTest, AStoredObjectThatEndsBeforeItsPointsIsADamagedFile) {
    ASSERT_NO_FATAL_FAILURE(loadSeed("line-past-its-end"));
    map = new PersistentPMap;
    ASSERT_TRUE(map->openStore("m")) << text(map->getStoreError()->getMessage());
    ASSERT_EQ(map->layerCount, 1);
    EXPECT_FALSE(map->layers[0]->isPointLayer());
    int pairs[] = {0, 0};
    map->queueArea(0, 0, 65536, 65536, pairs, 1);
    map->loadQueued();
    VLKObjectCursor* cursor = map->createCursor();
    cursor->init(map->layers[0], nullptr, 0, -1);
    PointBuffer points;
    int objects = 0;
    while (VLKObject* o = cursor->next()) {
        o->decodeGeometry(points);
        ++objects;
    }
    delete cursor;
    EXPECT_EQ(objects, 0);
    ASSERT_NE(map->getStoreError(), nullptr);
    EXPECT_EQ(text(map->getStoreError()->getMessage()).rfind("File corrupt @ ", 0), 0u)
        << text(map->getStoreError()->getMessage());
}

}  // namespace

namespace {

// The second benchmark divides the visited bytes by the bytes stored, the first by the bytes in memory.
TEST_F(PersistentMapTest, StoredBenchmarksRateVisitedBytesAgainstStoredBytes) {
    feedNewMap();
    addPoints(1, 100);
    map->commit();
    ASSERT_TRUE(reopen());
    ASSERT_NE(map->storedBenchmarks, nullptr);
    int64_t stored = map->getStoredBytes(0);
    ASSERT_GT(stored, 0);
    plat::TestClock::set(1000000, 1000000);
    map->visitedBytes[0] = static_cast<int>(stored / 2);
    map->updateBenchmarks();
    EXPECT_DOUBLE_EQ(map->storedBenchmarks[0], static_cast<double>(stored / 2) / static_cast<double>(stored));
    EXPECT_EQ(map->benchmarks[0], 1.0);  // nothing of the layer is in memory
    EXPECT_EQ(map->storedBenchmarks[1], 1.0);  // a layer that stores nothing rates 1.0
    double first = map->storedBenchmarks[0];
    plat::TestClock::advance(500);
    map->visitedBytes[0] = static_cast<int>(stored);
    map->updateBenchmarks();
    EXPECT_NEAR(map->storedBenchmarks[0], first * std::pow(0.5, 0.5) + (1 - std::pow(0.5, 0.5)), 1e-12);
    plat::TestClock::clear();
}


// A header text is kept in the store behind a 16-bit byte count: the longest that count holds comes back whole, and
// a longer one is refused when the save writes it, so that no store is left that its reader turns away or that
// opens with the text cut. The refusal is the store's error, told to the map's listeners.
TEST_F(PersistentMapTest, AHeaderTextBeyondTheStoresCountIsRefusedWhenSavedAndTheLongestComesBack) {
    struct Row {
        const char* name;
        // Two-byte characters, then an ASCII tail: UTF-8 bytes = 2 x wide + tail.
        int wide;
        int tail;
        bool kept;
    } rows[] = {
        {"32767 bytes", 16383, 1, true},
        {"32768 bytes", 16384, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        feedNewMap();
        std::u16string header(static_cast<size_t>(row.wide), u'\u00E9');
        header.append(static_cast<size_t>(row.tail), u'a');
        map->headerText = String(header.c_str());
        Recorder recorder;
        map->setListener(&recorder, true);
        addPoints(1, 5);
        map->commit();
        map->setListener(&recorder, false);
        Exception* error = map->getStoreError();
        if (row.kept) {
            ASSERT_EQ(error, nullptr) << text(error->getMessage());
            ASSERT_TRUE(reopen());
            EXPECT_EQ(u16(map->headerText), header);
            continue;
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(text(error->getMessage()), "string longer than 32767 bytes");
        EXPECT_NE(std::find(recorder.codes.begin(), recorder.codes.end(), 2), recorder.codes.end());
        EXPECT_FALSE(reopen());
    }
}
}  // namespace
