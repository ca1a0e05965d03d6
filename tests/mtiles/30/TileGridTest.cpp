// The tile grid: worked values, degenerate views, the zoom cap, and covers against tiles enumerated from their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "mbase/String.h"
#include "mtiles/30/TileGrid.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TilesArea.h"
#include "support/Text16.h"

namespace {

struct Range {
    int first;
    int last; // inclusive; last < first for none
};

// The columns (or rows) whose tiles, as half-open intervals [lo, hi) from tileBounds, meet the closed interval
// [from, to]; enumerated one by one, including the one just beyond the last real column or row.
Range meeting(double from, double to, int z, bool columns) {
    int n = columns ? 1 << (z + 2) : 1 << (z + 1);
    Range r{0, -1};
    bool any = false;
    for (int i = 0; i <= n; i++) {
        double west, south, east, north;
        TileGrid::tileBounds(columns ? i : 0, columns ? 0 : i, z, west, south, east, north);
        double lo = columns ? west : south;
        double hi = columns ? east : north;
        if (lo <= to && from < hi) {
            if (!any)
                r.first = i;
            any = true;
            r.last = i;
        }
    }
    return r;
}

} // namespace

TEST(TileGridTest, ZoomZeroTileBounds) {
    double w, s, e, n;
    TileGrid::tileBounds(0, 0, 0, w, s, e, n);
    EXPECT_EQ(-10800.0, w);
    EXPECT_EQ(-5400.0, s);
    EXPECT_EQ(-5400.0, e);
    EXPECT_EQ(0.0, n);
    TileGrid::tileBounds(3, 1, 0, w, s, e, n);
    EXPECT_EQ(5400.0, w);
    EXPECT_EQ(10800.0, e);
    EXPECT_EQ(5400.0, n);
}

// A small screen asks for one reference tile each way (pixel counts divide in floating point): the latitude span
// of 100 arc-minutes sets the side, so zoom 6 (side 84.375). Read as integer division, both counts would be 0 and
// the longitude span of 75 would set the side, giving zoom 7.
TEST(TileGridTest, SmallScreenChoosesZoomFromTheLatitudeSpan) {
    TileGrid grid;
    TilesArea* a = grid.cover(100.0, 1000.0, 175.0, 1100.0, 240, 320);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(6, a->getZoom());
    EXPECT_EQ(84.375, TileGrid::tileSide(6));
    EXPECT_EQ(168.75, TileGrid::tileSide(5));
    // Columns: floor(100/84.375) = 1 and floor(175/84.375) = 2, offset by 2^7 = 128.
    EXPECT_EQ(129, a->getX0());
    EXPECT_EQ(1, a->getWidth());
    // Rows: floor(1000/84.375) = 11 and floor(1100/84.375) = 13, offset by 2^6 = 64.
    EXPECT_EQ(75, a->getY0());
    EXPECT_EQ(2, a->getHeight());
    EXPECT_EQ(2, a->getCount());
}

TEST(TileGridTest, CornersInEitherOrderGiveTheSameCover) {
    TileGrid grid;
    TilesArea* a = grid.cover(-300.5, 200.25, 410.0, 900.0, 480, 640);
    ASSERT_NE(nullptr, a);
    TilesArea first = *a;
    TilesArea* b = grid.cover(410.0, 900.0, -300.5, 200.25, 480, 640);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(first.getX0(), b->getX0());
    EXPECT_EQ(first.getY0(), b->getY0());
    EXPECT_EQ(first.getWidth(), b->getWidth());
    EXPECT_EQ(first.getHeight(), b->getHeight());
    EXPECT_EQ(first.getZoom(), b->getZoom());
    TilesArea* c = grid.cover(-300.5, 900.0, 410.0, 200.25, 480, 640);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(first.getY0(), c->getY0());
    EXPECT_EQ(first.getHeight(), c->getHeight());
}

TEST(TileGridTest, ViewWestOfTheGridGivesTheEmptyAreaAtItsZoom) {
    TileGrid grid;
    TilesArea* a = grid.coverAtZoom(-11500.0, 100.0, -11000.0, 200.0, 4);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, a->getX0());
    EXPECT_EQ(0, a->getY0());
    EXPECT_EQ(0, a->getWidth());
    EXPECT_EQ(0, a->getHeight());
    EXPECT_EQ(4, a->getZoom());
    a = grid.coverAtZoom(100.0, -6000.0, 200.0, -5400.0, 2);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, a->getWidth());
    EXPECT_EQ(2, a->getZoom());
}

TEST(TileGridTest, KeyTextIsZoomColumnRow) {
    TileKey key(-1, 7, 3);
    EXPECT_EQ(u"3_-1_7", chars16(key.keyText()));
    EXPECT_EQ(&key.keyText(), &key.keyText());
    TileKey big(2051, 1200, 12);
    EXPECT_EQ(u"12_2051_1200", chars16(big.keyText()));
    TileKey extremes(INT32_MIN, INT32_MAX, 0);
    EXPECT_EQ(u"0_-2147483648_2147483647", chars16(extremes.keyText()));
}

TEST(TileGridTest, AreaPositionsRunRowByRow) {
    TilesArea a(10, 20, 3, 2, 5);
    EXPECT_EQ(6, a.getCount());
    EXPECT_EQ(11, a.xAt(4));
    EXPECT_EQ(21, a.yAt(4));
    EXPECT_EQ(12, a.xAt(5));
    EXPECT_EQ(20, a.yAt(2));
    a.setWidth(4);
    EXPECT_EQ(8, a.getCount());
}

TEST(TileGridDeathTest, PositionPastTheCountFailsTheAssertion) {
    TilesArea a(0, 0, 3, 2, 1);
    EXPECT_DEATH(a.xAt(6), "index < size");
    EXPECT_DEATH(a.yAt(6), "index < size");
}

TEST(TileGridTest, RoundingHelpers) {
    EXPECT_EQ(1, TileGrid::ceilToInt(0.234375));
    EXPECT_EQ(1, TileGrid::ceilToInt(1.0));
    EXPECT_EQ(2, TileGrid::ceilToInt(1.0001));
    EXPECT_EQ(0, TileGrid::ceilToInt(0.0));
    EXPECT_EQ(0, TileGrid::ceilToInt(-0.5));
    EXPECT_EQ(-3.0, TileGrid::floorDouble(-2.5));
    EXPECT_EQ(-3.0, TileGrid::floorDouble(-3.0));
    EXPECT_EQ(2.0, TileGrid::floorDouble(2.9));
    EXPECT_EQ(0.0, TileGrid::floorDouble(0.0));
}

// Views that would halve the tile side without end, or that hold no number, cover nothing.
TEST(TileGridTest, DegenerateViewsHaveNoCover) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double lonA, latA, lonB, latB;
        int width, height;
    } cases[] = {
        {"zero latitude span", 10.0, 50.0, 20.0, 50.0, 240, 320},
        {"zero longitude span on a wide screen", 10.0, 50.0, 10.0, 60.0, 3000, 320},
        {"a point", 10.0, 50.0, 10.0, 50.0, 240, 320},
        {"NaN corner", nan, 50.0, 10.0, 60.0, 240, 320},
        {"NaN latitude", 10.0, 50.0, 20.0, nan, 240, 320},
        {"both corners at infinity", inf, 50.0, inf, 60.0, 3000, 320},
        {"wholly east", 11000.0, 0.0, 11500.0, 100.0, 240, 320},
        {"wholly north", 0.0, 5500.0, 100.0, 5600.0, 240, 320},
    };
    for (const Case& c : cases) {
        TileGrid grid;
        EXPECT_EQ(nullptr, grid.cover(c.lonA, c.latA, c.lonB, c.latB, c.width, c.height)) << c.name;
    }
    TileGrid grid;
    EXPECT_EQ(nullptr, grid.chooseZoom(20.0, 60.0, 10.0, 50.0, 240, 320)) << "max below min";
    EXPECT_EQ(nullptr, grid.coverAtZoom(0.0, 0.0, 1.0, 1.0, 3, 0.0)) << "zero side";
    EXPECT_EQ(nullptr, grid.coverAtZoom(0.0, 0.0, 1.0, 1.0, 3, -5.0)) << "negative side";
    EXPECT_EQ(nullptr, grid.coverAtZoom(0.0, 0.0, 1.0, 1.0, -1)) << "negative zoom";
}

TEST(TileGridTest, ZoomIsCapped) {
    TileGrid grid;
    TilesArea* a = grid.cover(100.0, 100.0, 100.0 + 1e-12, 100.0 + 1e-12, 240, 320);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(24, a->getZoom());
    grid.setMaxZoom(40);
    EXPECT_EQ(28, grid.getMaxZoom());
    // The column just beyond the east edge at the deepest zoom still fits an int.
    a = grid.cover(10800.0 - 1e-9, 5400.0 - 1e-9, 10800.0, 5400.0, 240, 320);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(28, a->getZoom());
    EXPECT_EQ(1 << 30, a->getX0() + a->getWidth());
    EXPECT_EQ(1 << 29, a->getY0() + a->getHeight());
    grid.setMaxZoom(3);
    a = grid.cover(100.0, 100.0, 101.0, 101.0, 240, 320);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(3, a->getZoom());
}

// For random views (some reaching the edges, the poles or lying on tile edges) the cover is exactly the columns
// and rows of the tiles whose bounds meet the view, and its zoom is the coarsest whose side fits the target.
TEST(TileGridTest, CoverMatchesTilesEnumeratedFromTheirBounds) {
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> lon(-11200.0, 11200.0);
    std::uniform_real_distribution<double> lat(-5600.0, 5600.0);
    std::uniform_int_distribution<int> pixels(1, 2600);
    std::uniform_int_distribution<int> pick(0, 9);
    const double lonEdges[] = {-10800.0, 10800.0};
    const double latEdges[] = {-5400.0, 5400.0};
    int compared = 0;
    for (int i = 0; i < 3000; i++) {
        double lonA = lon(random), lonB = lon(random), latA = lat(random), latB = lat(random);
        // Small views now and then, so that deeper zooms are met too.
        if (pick(random) < 3) {
            lonB = lonA + (lonB - lonA) / 20.0;
            latB = latA + (latB - latA) / 20.0;
        }
        if (pick(random) == 0)
            lonB = lonEdges[i % 2];
        if (pick(random) == 0)
            latB = latEdges[i % 2];
        int width = pixels(random), height = pixels(random);
        TileGrid grid;
        TilesArea* a = grid.cover(lonA, latA, lonB, latB, width, height);
        double minLon = std::fmin(lonA, lonB), maxLon = std::fmax(lonA, lonB);
        double minLat = std::fmin(latA, latB), maxLat = std::fmax(latA, latB);
        if (maxLon <= -10800.0 || maxLat <= -5400.0)
            continue; // pinned by the worked example
        if (minLon > 10800.0 || minLat > 5400.0) {
            EXPECT_EQ(nullptr, a) << "view beyond the grid " << i;
            continue;
        }
        ASSERT_NE(nullptr, a) << i;
        int z = a->getZoom();
        if (z > 11)
            continue; // enumerating every column of deeper zooms takes too long
        // The target side: the span of the direction that needs more reference tiles, per tile.
        double nx = std::ceil(width / 1024.0), ny = std::ceil(height / 1024.0);
        double target = ny < nx ? (maxLon - minLon) / nx : (maxLat - minLat) / ny;
        EXPECT_LE(TileGrid::tileSide(z), target) << i;
        if (z > 0) {
            EXPECT_GT(TileGrid::tileSide(z - 1), target) << i;
        }
        // Tiles are enumerated on the part of the view inside the world.
        Range columns = meeting(std::fmax(minLon, -10800.0), std::fmin(maxLon, 10800.0), z, true);
        Range rows = meeting(std::fmax(minLat, -5400.0), std::fmin(maxLat, 5400.0), z, false);
        ASSERT_LE(columns.first, columns.last) << i;
        ASSERT_LE(rows.first, rows.last) << i;
        EXPECT_EQ(columns.first, a->getX0()) << i;
        EXPECT_EQ(columns.last, a->getX0() + a->getWidth()) << i;
        EXPECT_EQ(rows.first, a->getY0()) << i;
        EXPECT_EQ(rows.last, a->getY0() + a->getHeight()) << i;
        compared++;
    }
    EXPECT_GT(compared, 2000);
}

// Views whose edges lie exactly on tile edges at every zoom: the tile that starts at the view's east edge meets
// it, the one that ends at its west edge does not.
TEST(TileGridTest, ViewsOnTileEdgesCoverExactly) {
    for (int z = 0; z <= 12; z++) {
        TileGrid grid;
        double s = TileGrid::tileSide(z);
        for (int k = -3; k <= 3; k++) {
            double from = k * s;
            double to = from + 2 * s;
            if (from < -10800.0 || to > 10800.0)
                continue;
            TilesArea* a = grid.coverAtZoom(from, from / 2, to, to / 2, z);
            ASSERT_NE(nullptr, a);
            Range columns = meeting(from, to, z, true);
            EXPECT_EQ(columns.first, a->getX0()) << z << " " << k;
            EXPECT_EQ(columns.last, a->getX0() + a->getWidth()) << z << " " << k;
            EXPECT_EQ(2, a->getWidth()) << z << " " << k;
        }
    }
}
