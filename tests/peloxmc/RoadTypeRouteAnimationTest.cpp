// The flight over a computed route: road types choosing speeds and view heights, the segment of a route point,
// street changes ahead, the texts of the segment being flown, the progress of a generation, and the frames against
// the route's own geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mbase/Log.h"
#include "peloxmc/FlightSettings.h"
#include "peloxmc/RoadTypeRouteAnimation.h"
#include "peloxmc/RouteObjectFlightPath.h"
#include "peloxmrc/PELOXRouteObject.h"
#include "protocol/MGeneric.h"
#include "support/DeclarationRecord.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// One segment record of a routing answer as the path reads it: field 0 a name, fields 4, 5 and 8 texts, field 13
// the instructions (none when empty).
struct SegmentRow {
    const char16_t* name;
    const char16_t* street;
    const char16_t* further;
    const char16_t* text8;
    bool instructions;
};

DeclarationRecord segmentRecord(const SegmentRow& s)
{
    DeclarationRecord r;
    r.str(u"Name", s.name).i32(u"f1", 0).i32(u"f2", 0).i32(u"f3", 0).str(u"Street", s.street).str(u"Further", s.further);
    r.str(u"RoadType", u"").str(u"f7", u"").str(u"Text8", s.text8);
    r.i32(u"f9", 0).i32(u"f10", 0).i32(u"f11", 0).i32(u"f12", 0);
    std::vector<DeclarationRecord> steps;
    if (s.instructions) steps.push_back(DeclarationRecord().str(u"Description", u"go"));
    return r.recs(u"Instructions", steps);
}

// A route object with its segments set as an arrived route leaves them: point counts by ranges, road-type texts
// (null entries for none), and the route record.
class TestRoute : public PELOXRouteObject {
public:
    TestRoute(const std::vector<int>& xs, const std::vector<int>& ys, const std::vector<int>& counts,
              const std::vector<const char16_t*>& roadTypes, const std::vector<SegmentRow>& rows)
        : PELOXRouteObject(nullptr, nullptr, String(u"route"))
    {
        placePoints(xs.data(), ys.data(), static_cast<int>(xs.size()));
        segmentCount = static_cast<int>(counts.size());
        segmentTexts = new String[counts.size()];
        segmentRanges = new int[2 * counts.size()];
        int total = 0;
        for (size_t k = 0; k < counts.size(); ++k) {
            if (roadTypes[k]) segmentTexts[k] = String(roadTypes[k]);
            segmentRanges[2 * k] = total;
            total += counts[k];
            segmentRanges[2 * k + 1] = total;
        }
        if (rows.empty()) return;
        std::vector<DeclarationRecord> segments;
        for (const SegmentRow& s : rows)
            segments.push_back(segmentRecord(s));
        DeclarationRecord record;
        record.i32(u"Start", 0).i32(u"f1", 0).i32(u"Destination", 0).recs(u"Segments", segments);
        route = record.build();
    }
    ~TestRoute() override
    {
        delete route;
        route = nullptr;
    }
};

// A straight route southwards (towards larger y) with points every 100 raster units.
void straight(int points, std::vector<int>& xs, std::vector<int>& ys)
{
    for (int i = 0; i < points; ++i) {
        xs.push_back(5000);
        ys.push_back(5000 + 100 * i);
    }
}

using RoadTypeRouteAnimationTest = LoggedRuntimeTest;

TEST(FlightSettingsTest, DefaultsPerRoadTypeAndScaledSpeeds)
{
    struct Row {
        int type;
        double speed;
        int height;
        int lookAhead;
    } rows[] = {{0, 200, 3500, 20}, {1, 50, 2000, 15}, {2, 25, 800, 8}, {3, 20, 500, 6}, {4, 20, 500, 4},
                {5, 20, 500, 3},  {9, 20, 500, 3}};
    FlightSettings halved;
    halved.scale(50);
    EXPECT_EQ(50, halved.speedScale);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        FlightSettings s;
        EXPECT_EQ(r.speed, s.speeds[r.type]);
        EXPECT_EQ(r.height, s.viewHeights[r.type]);
        EXPECT_EQ(r.lookAhead, s.lookAhead[r.type]);
        EXPECT_EQ(r.speed / 2, halved.speeds[r.type]);
        EXPECT_EQ(r.height, halved.viewHeights[r.type]);
    }
}

TEST_F(RoadTypeRouteAnimationTest, RoadTypeOfTheSegmentChoosesSpeedAndHeight)
{
    std::vector<int> xs, ys;
    straight(12, xs, ys);
    // The last character counts; a segment without text and one ending in a letter are type 0.
    TestRoute route(xs, ys, {2, 2, 2, 2, 2, 2}, {u"RT1", u"street 2", u"5", nullptr, u"RTx", u""}, {});
    RouteObjectFlightPath path(&route);
    struct Row {
        const char* name;
        int point;
        int speed;
        int height;
    } rows[] = {{"type 1", 1, 50, 2000}, {"type 2", 3, 25, 800}, {"type 5", 5, 20, 500},
                {"no text", 7, 200, 3500}, {"a letter", 9, 200, 3500}, {"empty text", 11, 200, 3500}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.speed, path.getSpeedClass(r.point));
        EXPECT_EQ(r.height, path.getViewHeight(r.point));
    }
    EXPECT_NE(std::string::npos, logText().find("roadType == null | segmentRoadTypes num = 3"));
    EXPECT_NE(std::string::npos, logText().find("roadType == null | segmentRoadTypes num = 5"));
}

TEST_F(RoadTypeRouteAnimationTest, PointsBelongToSegmentsByTheirCounts)
{
    std::vector<int> xs, ys;
    straight(9, xs, ys);
    TestRoute route(xs, ys, {3, 2, 4}, {u"0", u"0", u"0"}, {});
    RouteObjectFlightPath path(&route);
    // A point index equal to a segment's count still counts to it; beyond the last segment is the last one.
    const int expected[][2] = {{0, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {8, 2}, {50, 2}};
    for (const auto& e : expected)
        EXPECT_EQ(e[1], path.getSegment(e[0])) << e[0];

    RouteObjectFlightPath none(nullptr);
    EXPECT_EQ(0, none.getSegment(4));
    EXPECT_NE(std::string::npos, logText().find("M3DRouteControl::getSegment called while routeObject==NULL"));
}

TEST_F(RoadTypeRouteAnimationTest, StreetChangeAheadComparesStreetThenFurtherNameIgnoringCase)
{
    std::vector<int> xs, ys;
    straight(40, xs, ys);
    // Type 5 looks 12 points ahead.
    const std::vector<SegmentRow> rows = {{u"A", u"Main St", u"B1", u"", true},
                                          {u"B", u"MAIN st", u"b1", u"", false},
                                          {u"C", u"Main St", u"B2", u"", true},
                                          {u"D", u"Side St", u"B2", u"", true}};
    TestRoute route(xs, ys, {10, 10, 10, 10}, {u"5", u"5", u"5", u"5"}, rows);
    RouteObjectFlightPath path(&route);
    struct Row {
        const char* name;
        int point;
        bool change;
    } cases[] = {{"same street in another case", 0, false},
                 {"further name differs", 12, true},
                 {"street differs", 22, true},
                 {"last segment to the end", 35, false}};
    for (const Row& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change, path.isStreetChangeAhead(c.point));
    }
}

TEST_F(RoadTypeRouteAnimationTest, DescribesEachSegmentOnceWithItsTexts)
{
    std::vector<int> xs, ys;
    straight(30, xs, ys);
    const std::vector<SegmentRow> rows = {{u"Route 66", u"Main St", u"B1", u"to the centre", true},
                                          {u"second", u"", u"Ring", u"ring road", true},
                                          {u"third", u"Quay", u"", u"harbour", false}};
    TestRoute route(xs, ys, {10, 10, 10}, {u"3", u"3", u"3"}, rows);
    RouteObjectFlightPath path(&route);
    RoadTypeRouteAnimation animation(&path, nullptr, nullptr);
    ASSERT_EQ(0, animation.generateRouteAnimation());
    auto firstStepIn = [&](int segment) {
        for (int k = 0; k < animation.getStepCount(); ++k)
            if (path.getSegment(animation.routeIndex[k]) == segment) return k;
        return -1;
    };
    struct Row {
        int segment;
        const char16_t* text1;
        const char16_t* text2;
        const char16_t* text3;
    } cases[] = {{0, u"Main St / B1", u"to the centre", u"Route 66"},
                 {1, u"Ring", u"ring road", u"Route 66"},
                 // Without instructions the texts are not kept; the route's name still is.
                 {2, u"", u"", u"Route 66"}};
    for (const Row& c : cases) {
        SCOPED_TRACE(c.segment);
        const int k = firstStepIn(c.segment);
        ASSERT_GE(k, 0);
        String t1(u"x"), t2(u"x"), t3(u"x");
        animation.describeStep(k, t1, t2, t3);
        EXPECT_EQ(std::u16string(c.text1), std::u16string(t1.c_str()));
        EXPECT_EQ(std::u16string(c.text2), std::u16string(t2.c_str()));
        EXPECT_EQ(std::u16string(c.text3), std::u16string(t3.c_str()));
        // The same segment again changes nothing, until the description is reset.
        String again(u"kept");
        animation.describeStep(k + 1 < animation.getStepCount() && path.getSegment(animation.routeIndex[k + 1]) ==
                                       c.segment
                                   ? k + 1
                                   : k,
                               again, again, again);
        EXPECT_EQ(std::u16string(u"kept"), std::u16string(again.c_str()));
        animation.resetDescription();
        animation.describeStep(k, again, t2, t3);
        EXPECT_EQ(std::u16string(c.text1), std::u16string(again.c_str()));
    }

    // A text table handed by the application replaces the record's texts 4, 5 and 8.
    path.setTextTable(3, {String(u"A"), String(u"B"), String(u"C")}, {String(u""), String(u"b"), String(u"")},
                      {String(u"a8"), String(u"b8"), String(u"c8")});
    String t1, t2, t3;
    path.describeSegment(1, t1, t2, t3);
    EXPECT_EQ(std::u16string(u"B / b"), std::u16string(t1.c_str()));
    EXPECT_EQ(std::u16string(u"b8"), std::u16string(t2.c_str()));
}

TEST_F(RoadTypeRouteAnimationTest, FramesFollowTheRouteSlowingForTheSmallerRoad)
{
    // 40 points of a type 1 road (50 units a step at most), then 40 of a type 3 road (20).
    std::vector<int> xs, ys;
    straight(80, xs, ys);
    TestRoute route(xs, ys, {40, 40}, {u"1", u"3"}, {});
    RouteObjectFlightPath path(&route);
    std::vector<int> reported;
    path.progress = [&](int percent) { reported.push_back(percent); };
    std::unique_ptr<RouteAnimation> made(path.createAnimation(nullptr));
    ASSERT_NE(nullptr, made);
    auto* a = static_cast<RoadTypeRouteAnimation*>(made.get());
    const int n = a->getStepCount();
    ASSERT_GT(n, 2);
    // Every camera step lies on the route's line, moving forward; steps in the second segment's stretch are no
    // longer than its speed (plus rounding; the last step, put on the end point, may be longer), and the camera
    // flies faster on the first road somewhere.
    int fastest = 0;
    for (int k = 1; k < n; ++k) {
        EXPECT_EQ(5000, a->cameraX[k]) << k;
        const int stepLength = a->cameraY[k] - a->cameraY[k - 1];
        EXPECT_GE(stepLength, 0) << k;
        if (a->routeIndex[k] > 40 + 4 && a->cameraY[k - 1] > 5000 + 100 * 47 && k < n - 1) EXPECT_LE(stepLength, 21) << k;
        if (a->routeIndex[k] < 40) fastest = std::max(fastest, stepLength);
    }
    EXPECT_GT(fastest, 21);
    EXPECT_LE(fastest, 51);
    EXPECT_EQ(5000 + 100 * 79, a->cameraY[n - 1]);
    EXPECT_EQ(5000 + 100 * 79, a->lookAtY[n - 1]);
    // Remaining distance (raster units without a map) shrinks by each step's length, within truncation, to 0 on
    // the last step (which is put on the end point).
    for (int k = 0; k + 2 < n; ++k) {
        const double stepLength = std::hypot(a->cameraX[k + 1] - a->cameraX[k], a->cameraY[k + 1] - a->cameraY[k]);
        EXPECT_NEAR(stepLength, a->remainingMetres[k] - a->remainingMetres[k + 1], 1.0) << k;
    }
    EXPECT_EQ(0, a->remainingMetres[n - 1]);
    EXPECT_NEAR(100 * 79, a->remainingMetres[0], 2 * 20 + 1);
    // Heights follow the road type of the point each step heads for.
    EXPECT_EQ(2000, a->getViewHeight(1));
    EXPECT_EQ(500, a->getViewHeight(n - 1));
    // Progress comes in once per new value, rising through the three passes.
    ASSERT_FALSE(reported.empty());
    for (size_t i = 1; i < reported.size(); ++i)
        EXPECT_NE(reported[i - 1], reported[i]);
    EXPECT_LT(reported.front(), 20);
    EXPECT_GE(reported.back(), 70);
    EXPECT_LE(reported.back(), 100);
}

// A segment without road type is logged once, however often the generation asks for its points' speed; the
// points' segments are looked up, each point's the same as by the walk over the segments' counts.
TEST_F(RoadTypeRouteAnimationTest, AMissingRoadTypeIsLoggedOncePerSegment)
{
    std::vector<int> xs, ys;
    straight(80, xs, ys);
    TestRoute route(xs, ys, {30, 0, 20, 30}, {u"1", u"2", nullptr, u"3"}, {});
    RouteObjectFlightPath path(&route);
    std::unique_ptr<RouteAnimation> made(path.createAnimation(nullptr));
    ASSERT_NE(nullptr, made);
    const std::string log = logText();
    const std::string line = "roadType == null | segmentRoadTypes num = 2";
    const size_t first = log.find(line);
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, log.find(line, first + 1));
    const int expected[][2] = {{0, 0}, {30, 0}, {31, 2}, {50, 2}, {51, 3}, {79, 3}};
    for (const auto& e : expected)
        EXPECT_EQ(e[1], path.getSegment(e[0])) << e[0];
}

TEST_F(RoadTypeRouteAnimationTest, ARouteWithoutLengthMakesNoFlight)
{
    const std::vector<int> xs = {100, 100, 100}, ys = {200, 200, 200};
    TestRoute route(xs, ys, {3}, {u"2"}, {});
    RouteObjectFlightPath path(&route);
    EXPECT_EQ(nullptr, path.createAnimation(nullptr));
    EXPECT_NE(std::string::npos, logText().find("M3DRouteControl::generateRouteAnimation called while routeLength==0"));
}

}  // namespace
