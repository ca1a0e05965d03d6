// Tile requests: the query shapes, whole-entry membership, the tiles an answer may bring, delays and due times.
#include <gtest/gtest.h>

#include "mbase/String.h"
#include "mtiles/30/TileRequest.h"
#include "platform/text/Utf8.h"

namespace {

std::string utf8(const String& s) {
    return plat::toUtf8(s.c_str());
}

} // namespace

// A repeated entry returns false and leaves both the query and the count as they were. Entries
// keep the order they were added in, each closed by a semicolon.
TEST(TileRequestTest, PlainQueryListsEachEntryOnce) {
    TileRequest r(12, 0);
    EXPECT_TRUE(r.addTile(2051, 1200));
    EXPECT_TRUE(r.addTile(2052, 1200));
    EXPECT_FALSE(r.addTile(2051, 1200));
    EXPECT_EQ(utf8(r.query()), "&z=12&t=2051_1200;2052_1200;");
    EXPECT_EQ(r.tileCount(), 2);
    EXPECT_FALSE(r.isFallback());
}

// A parent's position is the tile's halved, one zoom up: (12, 7, 5) gives (6, 3, 4). The lowest
// zoom is passed through unclamped, so -1 appears in the query as it is.
TEST(TileRequestTest, FallbackQueryNamesTheLowestZoomEvenBelowZero) {
    struct Row {
        const char* name;
        int zoom, lowest, x, y;
        const char* query;
    } rows[] = {
        {"parent of (12, 7, 5)", 4, 2, 6, 3, "&z=4_2&t=6_3;"},
        {"parent of (3, 1, 2)", 1, -1, 1, 0, "&z=1_-1&t=1_0;"},
    };
    for (const Row& row : rows) {
        TileRequest* r = TileRequest::fallback(row.zoom, row.lowest, 0);
        r->addTile(row.x, row.y);
        EXPECT_EQ(utf8(r->query()), row.query) << row.name;
        EXPECT_TRUE(r->isFallback()) << row.name;
        delete r;
    }
}

// "1_2;" is also the tail of "11_2;", so a plain substring search in the query would report the
// second tile as present and drop it.
TEST(TileRequestTest, EntriesCompareWholeNotAsPartsOfTheQuery) {
    TileRequest r(5, 0);
    r.addTile(11, 2);
    EXPECT_FALSE(r.holds(1, 2));
    EXPECT_TRUE(r.addTile(1, 2));
    EXPECT_EQ(utf8(r.query()), "&z=5&t=11_2;1_2;");
    EXPECT_TRUE(r.holds(1, 2));
    EXPECT_TRUE(r.holds(11, 2));
}

TEST(TileRequestTest, AnAnswerMayBringOnlyTheEntriesAndAFallbacksParents) {
    TileRequest plain(5, 0);
    plain.addTile(12, 7);
    EXPECT_TRUE(plain.asked(12, 7, 5));
    EXPECT_FALSE(plain.asked(12, 7, 6));
    EXPECT_FALSE(plain.asked(6, 3, 4)) << "a plain request names no parents";
    EXPECT_FALSE(plain.asked(13, 7, 5));

    // The chain halves at each step: (6, 3, 4), then (3, 1, 3), then (1, 0, 2), where the lowest
    // zoom ends it.
    TileRequest* fb = TileRequest::fallback(4, 2, 0);
    fb->addTile(6, 3);
    EXPECT_TRUE(fb->asked(6, 3, 4));
    EXPECT_TRUE(fb->asked(3, 1, 3));
    EXPECT_TRUE(fb->asked(1, 0, 2));
    EXPECT_FALSE(fb->asked(0, 0, 1)) << "below the lowest zoom";
    EXPECT_FALSE(fb->asked(2, 1, 3)) << "not a parent of an entry";
    EXPECT_FALSE(fb->asked(12, 6, 5)) << "finer than the request";
    delete fb;
}

TEST(TileRequestTest, DelayIsTheMeanOfTheDelaysItsTilesBrought) {
    TileRequest one(5, 1000);
    one.addTile(1, 1, 3000);
    EXPECT_EQ(one.delay(), 3000);
    // The due time is the creation time plus the delay, 1000 + 3000 = 4000, and has to be passed:
    // 4000 itself is still too early.
    EXPECT_FALSE(one.isDue(4000));
    EXPECT_TRUE(one.isDue(4001));

    TileRequest two(5, 0);
    two.addTile(1, 1, 1000);
    two.addTile(2, 1, 0);
    two.addTile(3, 1, 2000);
    two.addTile(3, 1, 9000);  // not new: counts nothing
    // Only tiles that bring a delay count in the mean: (1000 + 2000) / 2 = 1500, where counting
    // the zero as well would give 1000.
    EXPECT_EQ(two.delay(), 1500);

    TileRequest* fb = TileRequest::fallback(3, 1, 500);
    fb->addTile(1, 1);
    // Without any delay the creation time itself is enough, unlike the strict comparison once a
    // delay has joined: 500 + 3000 = 3500 is not yet due.
    EXPECT_TRUE(fb->isDue(500)) << "a fallback request is due at once";
    fb->addTile(2, 1, 3000);
    EXPECT_TRUE(fb->isFallback());
    EXPECT_FALSE(fb->isDue(3500)) << "a delayed tile that joins it delays it";
    delete fb;
}
