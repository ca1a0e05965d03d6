// Lines and areas: their declarations and updates (read from the object's own copy), coordinates and box in map
// units, colours, text faces, and the hit tests: the corridor against Boost.Geometry's point-to-line distance on
// random lines, the worked horizontal segment, and the area's crossing test.
#include "peloxmrc/MRCPolyline.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <cmath>
#include <memory>
#include <random>

#include "mapengine/PointBuffer.h"
#include "ObjectTestSupport.h"
#include "peloxmrc/MRCPolygon.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MGeneric.h"

using namespace mrctest;

namespace {

using R = DeclarationRecord;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

// Helpers for the line and area tests. The declaration tests feed records through
// readDeclaration(), while the hit tests skip records and projection and use place() to put the
// object straight onto map units, so the expected hits can be worked out by hand.
class MRCPolylineTest : public ObjectTest {
protected:
    // Places the object on map-unit points directly and shows it.
    static void place(MRCPolyline& line, const std::vector<int>& xs, const std::vector<int>& ys)
    {
        // The count is taken from xs alone, so ys must have at least as many entries.
        line.setPoints(xs.data(), ys.data(), int(xs.size()));
        // Both flags are set by hand because neither computeMapCoordinates() nor a show command
        // runs here; with either one false, containsPoint() answers false even on the line itself.
        line.placed = true;
        line.visible = true;
    }
    // Rules made here differ only in their width, so the width read back tells which declaration
    // the rule in force came from.
    static R stroke(int width) { return R::lineRule(u"ROADS", 5000, {R::strokeDetail(0, width, R::color(1, 2, 3, 255), 0)}); }
};

}  // namespace

TEST_F(MRCPolylineTest, ReadsCoordinatesColoursAndRulesAndPlacesItsBox)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    EXPECT_TRUE(line.instanceof(OID_MRCPOLYLINE));
    EXPECT_TRUE(line.instanceof(OID_MRCLOCATION));
    EXPECT_FALSE(line.instanceof(OID_MRCPOLYGON));
    line.readDeclaration(R().coordinates({600.5, 600.25, 601.0}, {3000.5, 3000.75, 3000.25})
                             .color(u"Color", 10, 20, 30, 255)
                             .color(u"ArrowColor", 1, 1, 1, 0)
                             .str(u"Description", u"road")
                             .recs(u"StrokePaintRules", {stroke(4), stroke(6)})
                             .build(),
                         false);
    // An ASSERT, because the next line dereferences the colour.
    ASSERT_NE(line.strokeColor, nullptr);
    EXPECT_EQ(line.strokeColor->getGreen(), 20);
    // ArrowColor was declared with alpha 0, which is stored as no colour at all rather than as a
    // transparent one.
    EXPECT_EQ(line.arrowColor, nullptr);
    EXPECT_EQ(line.strokeRules.size(), 2);
    EXPECT_EQ(line.coordinateCount, 3);
    // Reading the declaration only keeps the world coordinates; this call turns them into map
    // units, fills xs and ys and works out the box.
    line.computeMapCoordinates(map);
    EXPECT_TRUE(line.placed);
    ASSERT_EQ(line.pointCount, 3);
    // 0.0005 arc minutes per unit: 0.25 arc minutes are 500 units.
    EXPECT_EQ(line.xs[0], 1000);
    // Longitude 600.25 lies 0.25 arc minutes west of the first point: 1000 - 0.25 / 0.0005 = 500.
    // This is also the smallest x, hence the box's left edge.
    EXPECT_EQ(line.xs[1], 500);
    // Map y grows southwards: the second latitude is 0.25 arc minutes higher, so its y is 500
    // units smaller. The box therefore starts at the northernmost point and ends at the
    // southernmost.
    EXPECT_EQ(line.ys[1] - line.ys[0], -500);
    EXPECT_EQ(line.x, 500);
    EXPECT_EQ(line.maxX, 2000);
    EXPECT_EQ(line.y, line.ys[1]);
    EXPECT_EQ(line.maxY, line.ys[2]);
    PointBuffer points;
    EXPECT_EQ(line.decodeGeometry(points), 3);
    EXPECT_EQ(points.x[2], 2000);
    String text;
    // The three calls append to one string: type 0 gives the class name, and types 1 and 2
    // together add just the description.
    line.getObjectInfo(0, &line, text);
    line.getObjectInfo(1, &line, text);
    line.getObjectInfo(2, &line, text);
    EXPECT_EQ(utf8(text), "MRCPolylineroad");
}

TEST_F(MRCPolylineTest, ARedeclarationWithoutCoordinatesKeepsThePoints)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    line.readDeclaration(R().coordinates({600.5, 601.0}, {3000.5, 3000.5}).recs(u"StrokePaintRules", {stroke(2)}).build(),
                         false);
    // Empty coordinate arrays count as no coordinates: the two old points stay, although this is a
    // full declaration and not an update.
    line.readDeclaration(R().coordinates({}, {}).recs(u"StrokePaintRules", {stroke(3)}).build(), false);
    EXPECT_EQ(line.coordinateCount, 2);
    // Here the coordinate fields are missing altogether, with the same result. The stroke rules
    // are treated differently: a declaration that doesn't name them leaves none.
    line.readDeclaration(R().color(u"StrokeColor", 5, 5, 5, 255).build(), false);
    EXPECT_EQ(line.coordinateCount, 2);
    // The rules went with their record.
    EXPECT_EQ(line.strokeRules.size(), 0);
    line.computeMapCoordinates(map);
    EXPECT_EQ(line.pointCount, 2);
}

TEST_F(MRCPolylineTest, CoordinateArraysOfUnequalLengthUseTheShorterOne)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    // The third longitude, 602.0, has no latitude to pair with and is dropped; the mismatch is
    // logged once.
    line.readDeclaration(R().coordinates({600.5, 601.0, 602.0}, {3000.5, 3000.5}).build(), false);
    EXPECT_EQ(line.coordinateCount, 2);
    EXPECT_EQ(countLogged("Coordinates: 3 longitudes but 2 latitudes, using 2"), 1u);
}

TEST_F(MRCPolylineTest, APolylineOfOnePointHasThatPointAsItsBoxAndIsNeverHit)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    line.readDeclaration(R().coordinates({600.5}, {3000.5}).build(), false);
    line.computeMapCoordinates(map);
    // Shown by hand, so that the miss below comes from having no segment to test and not from the
    // object being hidden.
    line.visible = true;
    EXPECT_EQ(line.x, line.maxX);
    EXPECT_EQ(line.y, line.maxY);
    FixedView view(1, 10);
    EXPECT_FALSE(line.containsPoint(&view, line.x, line.y));
    EXPECT_EQ(line.hitSegment, -1);
}

// The update is deleted by its sender right after the update: the object keeps reading its own copy.
TEST_F(MRCPolylineTest, AnUpdateIsReadFromTheObjectsOwnCopy)
{
    for (bool polygon : {false, true}) {
        std::unique_ptr<MRCPolyline> line(polygon ? new MRCPolygon(&owner, nullptr, String(u"p"))
                                                  : new MRCPolyline(&owner, nullptr, String(u"l")));
        line->readDeclaration(R().coordinates({600.5, 601.0}, {3000.5, 3000.5}).build(), false);
        // The same update goes to both classes: the fill rules in it are taken up by the area and
        // ignored by the plain line.
        MGeneric* change = R().str(u"Description", u"changed")
                               .recs(u"StrokePaintRules", {stroke(7)})
                               .recs(u"FillPaintRules", {R::lineRule(u"AREAS", 100, {R::fillDetail(0, R::color(1, 2, 3, 4))})})
                               .build();
        line->readDeclaration(change, true);
        // The sender's record still has its rules.
        EXPECT_NE(change->getARRMGENERIC(1, 0), nullptr);
        // Deleted before the values are read back: if the object still pointed into the sender's
        // record, the checks below would read freed memory.
        delete change;
        EXPECT_EQ(utf8(line->getDescription()), "changed");
        EXPECT_EQ(line->getStrokeWidth(0, 10), 7);
        EXPECT_EQ(line->fillRules.size(), polygon ? 1 : 0);
        if (polygon)
            EXPECT_EQ(line->getFillColor(0, 10)->getBlue(), 3);
        // The update carried no coordinates, so the two declared points remain.
        EXPECT_EQ(line->coordinateCount, 2);
    }
}

// Rule records share the declaration's descriptor: a new declaration lets them go before the old record.
TEST_F(MRCPolylineTest, ARedeclarationLetsTheOldRulesGoBeforeTheirRecord)
{
    // An area, because one object can then hold stroke, icon, fill and numbered paint rules at
    // once.
    MRCPolygon area(&owner, nullptr, String(u"a"));
    area.readDeclaration(R().recs(u"StrokePaintRules", {stroke(1)})
                             .recs(u"IconPaintRules", {R::lineRule(u"X", 9, {R::iconDetail(0, 1, 2, u"", 3, 4)})})
                             .recs(u"FillPaintRules", {R::lineRule(u"AREAS", 100, {R::fillDetail(0, R::color(1, 2, 3, 4))})})
                             .rec(u"PaintRule:0", R().i32(u"MinMPP", 0))
                             .build(),
                         false);
    // Only stroke rules are named this time, so the other three lists must end up empty instead of
    // keeping entries whose record is gone.
    area.readDeclaration(R().recs(u"StrokePaintRules", {stroke(2)}).build(), false);
    EXPECT_EQ(area.getStrokeWidth(0, 10), 2);
    EXPECT_EQ(area.fillRules.size(), 0);
    EXPECT_EQ(area.iconRules.size(), 0);
    EXPECT_EQ(area.paintRules.size(), 0);
}

TEST_F(MRCPolylineTest, AreasWithoutColourAreStrokedBlackAndAlphaZeroIsNoColour)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    line.readDeclaration(R().color(u"Color", 255, 0, 0, 0).build(), false);
    EXPECT_EQ(line.strokeColor, nullptr);
    MRCPolygon area(&owner, nullptr, String(u"a"));
    // The declared red has alpha 0 and so counts as no colour; the area then falls back to opaque
    // black for its outline, which is why red reads 0 and not 255. The fill has no such fallback
    // and stays null.
    area.readDeclaration(R().color(u"Color", 255, 0, 0, 0).color(u"FillColor", 0, 0, 0, 0).build(), false);
    ASSERT_NE(area.strokeColor, nullptr);
    EXPECT_EQ(area.strokeColor->getRed(), 0);
    EXPECT_EQ(area.strokeColor->getAlpha(), 255);
    EXPECT_EQ(area.fillColor, nullptr);
    String text;
    area.getObjectInfo(0, &area, text);
    EXPECT_EQ(utf8(text), "MRCPolygon");
}

namespace {

// One point and its expected result. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct HitRow {
    const char* name;
    int x;
    int y;
    bool hit;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second Test base
// beside the one the fixture already has.
class HorizontalSegmentTest : public MRCPolylineTest, public ::testing::WithParamInterface<HitRow> {};

}  // namespace

// The segment from (0, 0) to (100, 0) with a corridor of 10 map units (zoom level 0: one pixel of 10 units).
TEST_P(HorizontalSegmentTest, HitsWithinHalfTheCorridorBesideTheSegment)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    place(line, {0, 100}, {0, 0});
    FixedView view(1, 10);
    EXPECT_EQ(line.containsPoint(&view, GetParam().x, GetParam().y), GetParam().hit);
    // The segment index is part of the result: 0 for the only segment, and -1 after a miss.
    EXPECT_EQ(line.hitSegment, GetParam().hit ? 0 : -1);
}

// Half the corridor is 5 units, so an offset of 4 hits and 6 misses. The points at 150 and -20
// have no sideways offset at all: they'd be hit if the distance were taken to the endless line
// instead of the segment.
INSTANTIATE_TEST_SUITE_P(Points, HorizontalSegmentTest,
                         ::testing::Values(HitRow{"FourAbove", 50, 4, true}, HitRow{"SixAbove", 50, 6, false},
                                           HitRow{"ThreeBelow", 50, -3, true}, HitRow{"PastTheEnd", 150, 0, false},
                                           HitRow{"BeforeTheStart", -20, 0, false}, HitRow{"OnIt", 99, 0, true}),
                         [](const ::testing::TestParamInfo<HitRow>& info) { return info.param.name; });

TEST_F(MRCPolylineTest, HiddenOrUnplacedLinesAreNeverHit)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    place(line, {0, 100}, {0, 0});
    FixedView view(1, 10);
    // The point (50, 0) lies on the segment, so each miss is due to the one flag that is cleared;
    // visible is set again before placed is tested.
    line.visible = false;
    EXPECT_FALSE(line.containsPoint(&view, 50, 0));
    line.visible = true;
    line.placed = false;
    EXPECT_FALSE(line.containsPoint(&view, 50, 0));
}

// Random lines and random points near them against the distance Boost.Geometry measures: every hit lies within
// half the corridor of the line (the widened segment's corners are truncated to whole units: half a unit more),
// and every point clearly within it beside a segment, inside the segment's box, is hit.
TEST_F(MRCPolylineTest, TheCorridorAgreesWithBoostGeometrysDistance)
{
    // The fixed seed makes a failure repeatable. All draws share this one generator, so adding or
    // removing a draw changes every line and point after it.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> coordinate(100000, 200000), step(-3000, 3000), zoom(0, 6);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int hits = 0, misses = 0, checkedInside = 0;
    for (int lineNo = 0; lineNo < 200; lineNo++) {
        int n = 2 + int(random() % 12);
        std::vector<int> xs(n), ys(n);
        xs[0] = coordinate(random);
        ys[0] = coordinate(random);
        for (int i = 1; i < n; i++) {
            xs[i] = xs[i - 1] + step(random);
            // Every third line has its vertical steps divided by 50, at most 60 units each, which
            // gives nearly flat segments whose boxes are often lower than the corridor.
            ys[i] = ys[i - 1] + step(random) / (lineNo % 3 == 0 ? 50 : 1);
        }
        MRCPolyline line(&owner, nullptr, String(u"l"));
        place(line, xs, ys);
        owner.zoomLevel = zoom(random);
        FixedView view(1, 1 + int(random() % 40));
        // The full corridor width in map units: one pixel more than the zoom level, so zoom level
        // 3 asks for the length of 4 pixels.
        double w = view.screenToMapLength(owner.zoomLevel + 1);
        BLine reference;
        for (int i = 0; i < n; i++)
            bg::append(reference, BPoint(xs[i], ys[i]));
        for (int k = 0; k < 60; k++) {
            int s = int(random() % (n - 1));
            double t = unit(random);
            double dx = xs[s + 1] - xs[s], dy = ys[s + 1] - ys[s], length = std::hypot(dx, dy);
            // Two equal neighbouring points give no direction, and the divisions by length below
            // would fail.
            if (length == 0)
                continue;
            // Offsets run from -w to w, twice as far as the corridor reaches on each side, so hits
            // and misses both turn up in large numbers.
            double side = (unit(random) * 2 - 1) * w;
            // The foot at fraction t of the segment, moved sideways along the unit normal (-dy,
            // dx) / length. For (0, 0) to (100, 0) with t = 0.5 and side = 4 this gives (50, 4).
            int px = int(std::lround(xs[s] + t * dx - side * dy / length));
            int py = int(std::lround(ys[s] + t * dy + side * dx / length));
            // Measured to the whole line and not to segment s, because near a joint a neighbouring
            // segment may be the one that is hit. For the same reason hitSegment is not compared
            // with s.
            double distance = bg::distance(BPoint(px, py), reference);
            bool hit = line.containsPoint(&view, px, py);
            (hit ? hits : misses)++;
            if (hit) {
                EXPECT_LE(distance, w / 2 + 1.5) << "line " << lineNo << " point " << px << ", " << py;
                EXPECT_GE(line.hitSegment, 0);
                continue;
            }
            // Clearly inside: well within half the corridor of this segment, its foot well inside the segment,
            // and inside the segment's box where the segment is wider and higher than the corridor.
            double along = ((px - xs[s]) * dx + (py - ys[s]) * dy) / length;
            // The cross product over the length is the distance from the segment's endless line,
            // as the dot product above is the foot's position along it. For (0, 0) to (100, 0) and
            // the point (50, 4): along 50, across 4.
            double across = std::fabs((px - xs[s]) * dy - (py - ys[s]) * dx) / length;
            bool footInside = along > 2 && along < length - 2;
            bool inBox = px >= std::min(xs[s], xs[s + 1]) && px <= std::max(xs[s], xs[s + 1]) &&
                         py >= std::min(ys[s], ys[s + 1]) && py <= std::max(ys[s], ys[s + 1]);
            // A flat or steep segment has a box thinner than the corridor, so a point beside it
            // can lie outside the box and must still be hit: (50, 4) beside a segment from (0, 0)
            // to (100, 0).
            bool narrow = std::fabs(dx) <= w || std::fabs(dy) <= w;
            if (across < w / 2 - 2 && footInside && (inBox || narrow)) {
                // Reached only for points that were missed, so this counts wrong misses, and the
                // check after the loops expects zero.
                checkedInside++;
                ADD_FAILURE() << "missed line " << lineNo << " segment " << s << " point " << px << ", " << py
                              << " across " << across << " of " << w / 2;
            }
        }
    }
    // Keeps the comparison from passing on too few cases: at most 200 * 60 = 12000 points are
    // drawn, and both outcomes must be well represented.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
    EXPECT_EQ(checkedInside, 0);
}

TEST_F(MRCPolylineTest, AreasAreHitInsideTheirOutlineWhetherShownOrNot)
{
    MRCPolygon area(&owner, nullptr, String(u"a"));
    // Only the points are set, without the two flags a line needs before it can be hit. The
    // vectors live just until this statement ends. The four corners don't repeat the first one;
    // the edge from (0, 100) back to (0, 0) closes the outline.
    area.setPoints(std::vector<int>{0, 100, 100, 0}.data(), std::vector<int>{0, 0, 100, 100}.data(), 4);
    FixedView view(1, 1);
    EXPECT_TRUE(area.containsPoint(&view, 50, 50));
    EXPECT_FALSE(area.containsPoint(&view, 150, 50));
    EXPECT_FALSE(area.containsPoint(&view, 50, -1));
}
