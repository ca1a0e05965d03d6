// Tiles and tile sets: order and growth of sets, the loaded share, references, decoding and memory accounting.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TileRuntime.h"
#include "mawt/Image.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileMemoryMonitor.h"
#include "mtiles/30/TileSet.h"

using tiletest::imageFixture;
using tiletest::makeTile;

namespace {

// Tiles made for a test and deleted with it (a set only holds references).
struct TilePool {
    // Declare the pool before the sets that use its tiles: locals are destroyed in reverse order,
    // so the sets drop their references while the tiles still exist.
    ~TilePool() {
        for (Tile* t : tiles)
            delete t;
    }
    // The returned tile has reference count 0 and stays owned by the pool, so a test must not
    // delete it.
    Tile* add(int x, int y, int z) {
        tiles.push_back(makeTile(x, y, z, std::string("bytes")));
        return tiles.back();
    }
    std::vector<Tile*> tiles;
};

// Walks the array up to its null terminator, so it also relies on the set keeping one there.
std::vector<int> zoomsOf(const TileSet& set) {
    std::vector<int> zooms;
    for (Tile** t = set.tiles(); *t; t++)
        zooms.push_back((*t)->getZ());
    return zooms;
}

} // namespace

TEST(TileSetTest, TilesRunFromFinestZoomAndEqualZoomsKeepTheirOrder) {
    TilePool pool;
    Tile* a = pool.add(1, 1, 3);
    Tile* b = pool.add(2, 2, 5);
    Tile* c = pool.add(3, 3, 4);
    Tile* d = pool.add(4, 4, 5);
    TileSet set(16);
    for (Tile* t : {a, b, c, d})
        set.addTile(t);
    // Added as 3, 5, 4, 5, the tiles come out as b, d, c, a: d goes behind b, which has the same
    // zoom and came first.
    EXPECT_EQ((std::vector<int>{5, 5, 4, 3}), zoomsOf(set));
    EXPECT_EQ(b, set.tiles()[0]);
    EXPECT_EQ(d, set.tiles()[1]);
    EXPECT_EQ(nullptr, set.tiles()[4]);
}

TEST(TileSetTest, ATileAddedTwiceKeepsOneEntryAndOneReference) {
    TilePool pool;
    Tile* a = pool.add(1, 1, 3);
    Tile* b = pool.add(1, 2, 3);
    {
        TileSet set(16);
        set.addTile(a);
        set.addTile(b);
        set.addTile(a);
        // A null tile is ignored and does not count as an entry.
        set.addTile(nullptr);
        EXPECT_EQ(2, set.tileCount());
        EXPECT_EQ(1, a->refCount());
        EXPECT_EQ(1, b->refCount());
    }
    // The set's destructor gave its references back without deleting the tiles; the pool still
    // owns them, so reading the counts is valid.
    EXPECT_EQ(0, a->refCount());
    EXPECT_EQ(0, b->refCount());
}

TEST(TileSetTest, ArraysGrowByThirtyPercent) {
    TilePool pool;
    TileSet set(16);
    EXPECT_EQ(8, set.missingCapacity());
    for (int i = 0; i < 15; i++)
        set.addTile(pool.add(i, 0, 2));
    // Fifteen tiles and the terminator fill 16 slots exactly. The sixteenth tile needs a 17th
    // slot, and 16 x 1.3 = 20.8 is cut to 20.
    EXPECT_EQ(16, set.tileCapacity());
    set.addTile(pool.add(15, 0, 2));
    EXPECT_EQ(20, set.tileCapacity());
    for (int i = 0; i < 8; i++)
        set.addMissing(i, 1, 2);
    // The eighth key and its terminator need nine slots: 8 x 1.3 = 10.4, cut to 10.
    EXPECT_EQ(10, set.missingCapacity());
    EXPECT_EQ(nullptr, set.missing()[8]);
    // A set of one still grows.
    TileSet small(1);
    // 30 percent of a capacity of one rounds down to no growth at all, so such small arrays need a
    // minimum step.
    for (int i = 0; i < 5; i++) {
        small.addTile(pool.add(i, 9, 1));
        small.addMissing(i, 9, 2);
    }
    EXPECT_EQ(5, small.tileCount());
    EXPECT_EQ(5, small.missingCount());
    EXPECT_EQ(nullptr, small.tiles()[5]);
    EXPECT_EQ(2, small.missing()[4]->z);
}

TEST(TileSetTest, PercentLoaded) {
    TilePool pool;
    TileSet set(16);
    // With nothing held and nothing missing the set counts as complete, which also avoids a
    // division by zero.
    EXPECT_EQ(100, set.percentLoaded());
    set.addMissing(0, 0, 7);
    EXPECT_EQ(0, set.percentLoaded()) << "missing keys and no tiles";
    for (int i = 1; i <= 3; i++)
        set.addTile(pool.add(i, 0, 7));
    set.addTile(pool.add(0, 0, 6));
    set.addMissing(5, 0, 7);
    // Three tiles of zoom 7 against two missing keys give 3 / 5. The zoom 6 tile is left out;
    // counting it would give 4 / 6, or 66.
    EXPECT_EQ(60, set.percentLoaded());
    // 29 of 100 tiles: whole percent counted exactly (0.29 x 100 is 28.999... in doubles).
    TileSet many(16);
    for (int i = 0; i < 29; i++)
        many.addTile(pool.add(i, 1, 9));
    for (int i = 0; i < 71; i++)
        many.addMissing(i, 2, 9);
    EXPECT_EQ(29, many.percentLoaded());
}

// Decoding needs the toolkit that this fixture starts; the set tests never decode and do without
// it.
class TileImageTest : public TileRuntimeTest {};

TEST_F(TileImageTest, DataThatDoesNotDecodeLogsAndIsTriedAgain) {
    std::vector<uint8_t> gif = imageFixture("gif_sequential.gif");
    // Makes sure the resize below cuts the data short instead of padding it with zeros.
    ASSERT_GT(gif.size(), 40u);
    gif.resize(30); // the header survives, the picture does not
    std::unique_ptr<Tile> tile(makeTile(1, 2, 3, gif));
    EXPECT_EQ(nullptr, tile->getImage(1000));
    // The time of use is recorded even when decoding fails.
    EXPECT_EQ(1000, tile->getLastUse());
    std::string first = logText();
    EXPECT_EQ(1u, countOf(first, "GIF corrupt")) << first;
    EXPECT_EQ(nullptr, tile->getImage(2000));
    EXPECT_EQ(2000, tile->getLastUse());
    // The second log entry shows that the failure is not remembered: each call decodes again.
    EXPECT_EQ(2u, countOf(logText(), "GIF corrupt"));
}

TEST_F(TileImageTest, MemoryIsAccountedForDataAndDecodedImage) {
    std::vector<uint8_t> gif = imageFixture("gif_sequential.gif");
    TileMemoryMonitor monitor;
    monitor.setLimit(1000000);
    Tile* tile = makeTile(1, 2, 3, gif);
    tile->setMonitor(&monitor);
    // Attaching the monitor accounts for data the tile already held.
    EXPECT_EQ(static_cast<int64_t>(gif.size()), monitor.getAccounted());
    Image* image = tile->getImage(5);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(image, tile->getImage(6)) << "decoded once";
    int64_t pixels = static_cast<int64_t>(image->getWidth()) * image->getHeight();
    // A decoded image counts two bytes per pixel on top of the encoded data, which the tile keeps.
    EXPECT_EQ(static_cast<int>(gif.size() + pixels * 2), tile->memorySize());
    EXPECT_EQ(static_cast<int64_t>(gif.size()) + pixels * 2, monitor.getAccounted());
    tile->releaseImage();
    EXPECT_EQ(static_cast<int64_t>(gif.size()), monitor.getAccounted());
    tile->appendData(reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(static_cast<int64_t>(gif.size()) + 3, monitor.getAccounted());
    EXPECT_EQ(static_cast<int>(gif.size()) + 3, tile->getDataLength());
    EXPECT_EQ('c', tile->getData()[gif.size() + 2]);
    // Replaced data leaves the account with its own length.
    uint8_t* block = static_cast<uint8_t*>(mbaseMalloc(10));
    std::memset(block, 1, 10);
    tile->setData(block, 10);
    EXPECT_EQ(10, monitor.getAccounted());
    delete tile;
    // Deleting the tile takes its last 10 bytes off the account.
    EXPECT_EQ(0, monitor.getAccounted());
}

TEST(TileMemoryMonitorTest, FlagFollowsTheAccountButAReleaseAboveTheLimitKeepsIt) {
    TileMemoryMonitor monitor;
    monitor.setLimit(100);
    monitor.add(150);
    EXPECT_TRUE(monitor.isOverLimit());
    // 150 - 20 = 130 is still above 100, so the flag stays; the next release brings 90 and clears
    // it.
    monitor.add(-20);
    EXPECT_TRUE(monitor.isOverLimit());
    monitor.add(-40);
    EXPECT_FALSE(monitor.isOverLimit());
    monitor.setLimit(50);
    // A new limit is compared with the account at once: 90 is above 50 without another add.
    EXPECT_TRUE(monitor.isOverLimit());
    monitor.setLimit(-1);
    // A negative limit is refused and the previous one stays.
    EXPECT_EQ(50, monitor.getLimit());
}

TEST(TileTest, KeyAndTexts) {
    std::unique_ptr<Tile> tile(makeTile(2051, 1200, 12, std::string()));
    EXPECT_EQ(2051, tile->getX());
    EXPECT_EQ(1200, tile->getY());
    EXPECT_EQ(12, tile->getZ());
    // The text puts the zoom first, then x and y.
    EXPECT_TRUE(tile->keyText().equals(u"12_2051_1200"));
    EXPECT_EQ(0, tile->refCount());
    EXPECT_EQ(1, tile->addRef(true));
    // Dropping to 0 does not delete the tile here, so the unique_ptr remains its owner.
    EXPECT_EQ(0, tile->addRef(false));
    tile->setCredit(new String("a"));
    tile->setCredit(new String("b"));
    EXPECT_TRUE(tile->getCredit()->equals(u"b"));
    EXPECT_EQ(nullptr, tile->getPText());
    // An empty string gives the tile no data, and the credit text is not counted.
    EXPECT_EQ(0, tile->memorySize());
}
