// Route answers read from decoded answers: running lengths and times, turn codes, texts and properties of the
// segments, their points as map or converted world coordinates, shapes, and absent values where a record is not
// as expected.
#include <string>
#include <vector>

#include "mapengine/VLKPMap.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RouteSegments.h"
#include "pelox/RouteShape.h"
#include "pelox/RoutingHandler.h"
#include "ServiceCallFixture.h"

namespace {

namespace ar = answerrecords;

// Position and instruction are the same for whatever step is built, so a test can read them back
// from any segment. The points are plain pairs: the flag given to routeResponse decides whether
// they are sent as map or as world coordinates.
ar::RouteStep step(int length, int duration, int turn, std::vector<std::pair<double, double>> points)
{
    ar::RouteStep s;
    s.longitude = 510.0;
    s.latitude = 2880.5;
    s.length = length;
    s.duration = duration;
    s.turn = turn;
    s.instruction = u"Turn [PLX]left[/PLX]";
    s.points = std::move(points);
    return s;
}

// A map whose raster unit is 0.001 arc minutes from (600, 3000) arc minutes, 4096 units high.
VLKPMap* smallMap()
{
    VLKPMap* map = new VLKPMap();
    map->rasterWidth = 4096;
    map->rasterHeight = 4096;
    // With 4096 units of 0.001 the raster spans 600 to 604.096 and 3000 to 3004.096 arc minutes;
    // world points in the tests are chosen from that range.
    map->originX = 600;
    map->originY = 3000;
    map->scaleX = 0.001;
    map->scaleY = 0.001;
    // The raster values above are filled in by hand with no map info read from anywhere, so the
    // flag has to be set by hand too.
    map->infoRead = true;
    return map;
}

class RouteAnswerTest : public ServiceCallFixture {
protected:
    void TearDown() override
    {
        // Tests that need no map leave this null, and deleting null does nothing. The answers are
        // locals of the test body, so they are gone before the map is.
        delete map;
        ServiceCallFixture::TearDown();
    }
    // The route answer over a decoded routeResponse.
    RouteAnswer* route(const std::vector<ar::RouteStep>& steps, bool world)
    {
        // The route record is looked up inside this same response, and both go to the answer. The
        // caller owns the returned answer and holds it in a unique_ptr.
        const MGeneric* response = decodedResponse(ar::routeResponse(u"R-77", steps, world));
        return new RouteAnswer(nullptr, response, RoutingHandler::routeRecord(response));
    }
    VLKPMap* map = nullptr;
};

TEST_F(RouteAnswerTest, SegmentsRunLengthsAndTimes)
{
    ar::RouteStep first = step(100, 10, 0, {{1, 2}, {3, 4}});
    // The keys differ in case on purpose: the lookup has to ignore case for the third entry to
    // replace the first, giving street type 4 instead of 3.
    first.properties = {{u"StreetTypeAsInt", u"3"}, {u"nodetypeasint", u"7"}, {u"STREETTYPEASINT", u"4"}};
    std::unique_ptr<RouteAnswer> answer(
        route({first, step(250, 25, -90, {{5, 6}}), step(50, 5, 45, {{7, 8}, {9, 10}, {11, 12}})}, false));
    ASSERT_TRUE(answer->isValid());
    String id;
    ASSERT_TRUE(answer->routeId(id));
    EXPECT_EQ(u"R-77", std::u16string(id.c_str()));
    const RouteSegments* s = answer->getSegments();
    ASSERT_EQ(3, s->count());
    // Totals include the segment itself: 100, then 100 + 250 = 350, then 350 + 50 = 400.
    const int lengths[] = {100, 350, 400}, durations[] = {10, 35, 40}, points[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lengths[i], s->totalLength(i)) << i;
        EXPECT_EQ(durations[i], s->totalDuration(i)) << i;
        EXPECT_EQ(points[i], s->pointCount(i)) << i;
    }
    EXPECT_EQ(250, s->length(1));
    EXPECT_EQ(25, s->duration(1));
    EXPECT_EQ(0, s->turn(0));
    EXPECT_EQ(2, s->turn(1));
    // The angle 45 has no code of its own and gives 0, the same as going straight on.
    EXPECT_EQ(0, s->turn(2));
    EXPECT_DOUBLE_EQ(510.0, s->longitude(0));
    EXPECT_DOUBLE_EQ(2880.5, s->latitude(2));
    EXPECT_EQ(u"Turn [PLX]left[/PLX]", std::u16string(s->instruction(1).c_str()));
    // The last matching key wins; a segment with empty properties gives -1.
    EXPECT_EQ(4, s->streetType(0));
    EXPECT_EQ(7, s->nodeType(0));
    // -1 means properties that lack the key; an index out of range gives 0 instead, as checked
    // below.
    EXPECT_EQ(-1, s->streetType(1));
    // Out of range: absent values.
    for (int i : {-1, 3}) {
        EXPECT_EQ(0, s->totalLength(i));
        EXPECT_EQ(0, s->length(i));
        EXPECT_EQ(0, s->pointCount(i));
        EXPECT_EQ(0, s->streetType(i));
        EXPECT_EQ(u"", std::u16string(s->instruction(i).c_str()));
    }
}

TEST_F(RouteAnswerTest, TurnCodesFromAngles)
{
    // The sign matters: -180 and 180 are different codes. Angles next to or between the listed
    // ones, such as -1 and 45, are not rounded to a neighbour but give 0.
    const std::vector<std::pair<int, int>> rows{{0, 0},   {-35, 1}, {-90, 2}, {-100, 3}, {-180, 4}, {180, 5},
                                                {100, 6}, {90, 7},  {35, 8},  {45, 0},   {-1, 0},   {360, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(row.second, RouteSegments::turnCode(row.first)) << row.first;
}

TEST_F(RouteAnswerTest, MapCoordinatesOfTheFirstSegmentHoldForAll)
{
    map = smallMap();
    // Segments with both fields: segment 0 has map coordinates, segment 1 only world coordinates, which then add
    // no points.
    ar::Node mixed = ar::routeResponse(u"R", {step(1, 1, 0, {{10, 20}, {30, 40}}), step(1, 1, 0, {})}, false);
    // A reference into the tree, so the additions below change the answer before it is decoded:
    // field 0 is the route record, and its field 1 is the segment array.
    ar::Node& segments = mixed.fields[0].fields[1];
    const ar::Node world = ar::record(u"Coordinates", {ar::doubleArray(u"X", {601.0}), ar::doubleArray(u"Y", {3001.0})});
    const ar::Node noWorld = ar::record(u"Coordinates", {ar::doubleArray(u"X", {}), ar::doubleArray(u"Y", {})});
    // The array's own fields describe the shape of its elements, so the new field is appended
    // there and to both elements, in the same place.
    segments.fields.push_back(noWorld);
    segments.elements[0].fields.push_back(noWorld);
    segments.elements[1].fields.push_back(world);
    const MGeneric* response = decodedResponse(mixed);
    RouteCoordinates c(RoutingHandler::routeRecord(response));
    // -1 stands for coordinates not yet known, as opposed to a count of 0.
    EXPECT_EQ(-1, c.count());
    c.build(map);
    // Both points come from segment 0. Had segment 1 been converted as well, there would be a
    // third at (1000, 3096).
    ASSERT_EQ(2, c.count());
    EXPECT_EQ(10, c.x(0));
    EXPECT_EQ(40, c.y(1));
    EXPECT_EQ(-1, c.x(-1));
    EXPECT_EQ(-1, c.x(2));
    EXPECT_EQ(-1, c.y(2));
}

TEST_F(RouteAnswerTest, WorldCoordinatesGoThroughTheMap)
{
    map = smallMap();
    std::unique_ptr<RouteAnswer> answer(
        route({step(1, 1, 0, {{601.0, 3001.0}}), step(1, 1, 0, {{600.5, 3004.096}, {602.0, 3000.0}})}, true));
    RouteCoordinates* c = answer->getCoordinates();
    // Without a map world coordinates stay unknown.
    c->build(nullptr);
    // The failed build is not final: the same object is built again with a map and then succeeds.
    EXPECT_EQ(-1, c->count());
    c->build(map);
    // Points of the segments are joined in route order, 1 + 2 = 3.
    ASSERT_EQ(3, c->count());
    // 1 arc minute east of the origin is 1000 units; 1 north is 1000 units up from the raster's bottom.
    EXPECT_EQ(1000, c->x(0));
    EXPECT_EQ(3096, c->y(0));
    EXPECT_EQ(500, c->x(1));
    // 3004.096 is 4096 units above the bottom, so y is 4096 - 4096 = 0, the top edge.
    EXPECT_EQ(0, c->y(1));
    EXPECT_EQ(2000, c->x(2));
    // A point on the origin's latitude gets y equal to the raster height; it is not clipped to
    // 4095.
    EXPECT_EQ(4096, c->y(2));
    EXPECT_EQ(1, answer->getSegments()->pointCount(0));
}

TEST_F(RouteAnswerTest, ShapesInMapOrWorldCoordinates)
{
    map = smallMap();
    RouteShape direct(nullptr, decodedResponse(ar::routeShapeResponse({{10, 20}, {30, 40}, {50, 60}}, false)));
    // Map coordinates are there right after construction, without a build; the world shape below
    // stays at -1 until it is given a map.
    ASSERT_EQ(3, direct.count());
    EXPECT_EQ(50, direct.x(2));
    EXPECT_EQ(20, direct.y(0));
    EXPECT_EQ(-1, direct.y(3));
    RouteShape world(nullptr, decodedResponse(ar::routeShapeResponse({{602.0, 3002.0}}, true)));
    EXPECT_EQ(-1, world.count());
    world.build(map);
    ASSERT_EQ(1, world.count());
    EXPECT_EQ(2000, world.x(0));
    // 3002 is 2000 units above the bottom, and 4096 - 2000 = 2096.
    EXPECT_EQ(2096, world.y(0));
    EXPECT_NE(std::string::npos, logText().find("#RT use world coords."));
    // The field has the expected name but holds a number instead of a record, so even a build with
    // a map finds no points.
    RouteShape none(nullptr, decodedResponse(ar::record(u"response", {ar::intField(u"MapCoordinates", 1)})));
    none.build(map);
    EXPECT_EQ(-1, none.count());
}

TEST_F(RouteAnswerTest, SegmentFieldsOfAnotherTypeAreAbsent)
{
    // A route whose segments carry texts where numbers and records belong.
    const std::vector<ar::Node> shape{ar::stringField(u"Position", u""), ar::stringField(u"Length", u""),
                                      ar::doubleField(u"Duration", 0), ar::intField(u"Turn", 0),
                                      ar::intField(u"Properties", 0)};
    const ar::Node odd = ar::record(
        u"response",
        {ar::record(u"PeloxRoute",
                    {ar::intField(u"RouteID", 5),
                     ar::recordArray(u"segments", shape,
                                     {ar::record(u"", {ar::stringField(u"Position", u"x"),
                                                       ar::stringField(u"Length", u"100"),
                                                       ar::doubleField(u"Duration", 9.0), ar::intField(u"Turn", 90),
                                                       ar::intField(u"Properties", 3)})}),
                     ar::intField(u"Distance", 0), ar::stringArray(u"Overview", {u"o"})})});
    const MGeneric* response = decodedResponse(odd);
    const MGeneric* routeRecord = RoutingHandler::routeRecord(response);
    // The route record itself is well formed and is still found; the wrong types start at its
    // fields.
    ASSERT_NE(nullptr, routeRecord);
    RouteAnswer answer(nullptr, response, routeRecord);
    String id;
    EXPECT_FALSE(answer.routeId(id));
    const RouteSegments* s = answer.getSegments();
    // A segment with unusable fields still counts, so indexes keep matching the elements sent.
    ASSERT_EQ(1, s->count());
    // The text "100" is not parsed into a number.
    EXPECT_EQ(0, s->length(0));
    EXPECT_EQ(0, s->totalDuration(0));
    // An angle of 90 would give code 7, so 0 shows that the value in this field was not taken.
    EXPECT_EQ(0, s->turn(0));
    EXPECT_EQ(0.0, s->longitude(0));
    // Properties that are no record give 0, unlike the -1 for empty properties.
    EXPECT_EQ(0, s->streetType(0));
    EXPECT_EQ(0, s->pointCount(0));
    answer.getCoordinates()->build(nullptr);
    EXPECT_EQ(-1, answer.getCoordinates()->count());
}

} // namespace
