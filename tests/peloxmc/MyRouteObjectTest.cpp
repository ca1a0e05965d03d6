// The route object handed to the 3-D flight, filled from a decoded route answer: distance ranges and texts per
// segment, the route's points when its coordinates were built and none when they never were, an empty object
// without an answer or segments.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RouteSegments.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceCallFixture.h"
#include "peloxmc/MyRouteObject.h"

namespace {

namespace ar = answerrecords;

ar::RouteStep step(int length, int duration, const char16_t* instruction, std::vector<std::pair<double, double>> points)
{
    ar::RouteStep s;
    s.length = length;
    s.duration = duration;
    s.instruction = instruction;
    s.points = std::move(points);
    return s;
}

std::u16string text(const String& s) { return s.c_str(); }

class MyRouteObjectTest : public ServiceCallFixture {
protected:
    // The caller owns the returned object, so the tests put it straight into a unique_ptr. The
    // route record is taken from the same decoded response that the answer receives, so the two
    // always belong together.
    RouteAnswer* answer(const std::vector<ar::RouteStep>& steps)
    {
        const MGeneric* response = decodedResponse(ar::routeResponse(u"R-1", steps, false));
        return new RouteAnswer(nullptr, response, RoutingHandler::routeRecord(response));
    }
    // The segments carry 2, 1 and 2 points, and each list goes on from the last point of the one
    // before: the second segment starts at (10, 120) and adds only its end, (-240, 120). The
    // expected values in the tests below depend on these numbers.
    std::vector<ar::RouteStep> threeSegments()
    {
        return {step(100, 12, u"Head north", {{10, 20}, {10, 120}}), step(250, 30, u"Turn left", {{-240, 120}}),
                step(50, 7, u"Arrive", {{-240, 170}, {-200, 170}})};
    }
};

TEST_F(MyRouteObjectTest, RangesTextsAndPointsPerSegment)
{
    std::unique_ptr<RouteAnswer> route(answer(threeSegments()));
    // This has to come before buildFromAnswer, which does not build the coordinates itself;
    // without it the point checks below would find nothing.
    route->getCoordinates()->build(nullptr);
    MyRouteObject object;
    object.buildFromAnswer(route.get());

    ASSERT_EQ(3, object.getSegmentCount());
    // Each segment gives a start and end pair, and each start repeats the previous end: 0 to 100,
    // then 100 + 250 = 350, then 350 + 50 = 400.
    EXPECT_EQ((std::vector<int>{0, 100, 100, 350, 350, 400}), object.getDistanceRanges());
    EXPECT_EQ((std::vector<int>{2, 1, 2}), object.getPointCounts());
    const char16_t* durations[] = {u"12", u"30", u"7"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(durations[i], text(object.getDurations()[i]));
        EXPECT_EQ(0, object.getTexts7()[i].length());
        // These texts are compared with what the answer's own segments return, so the test does
        // not fix their exact wording.
        EXPECT_EQ(text(route->getSegments()->instruction(i)), text(object.getInstructions()[i]));
        EXPECT_EQ(text(route->getSegments()->text4(i)), text(object.getTexts4()[i]));
        EXPECT_EQ(text(route->getSegments()->text6(i)), text(object.getTexts6()[i]));
        EXPECT_EQ(text(route->getSegments()->text8(i)), text(object.getTexts8()[i]));
    }
    EXPECT_NE(std::u16string::npos, text(object.getInstructions()[1]).find(u"Turn left"));

    // The points of all segments lie in one flat pair of arrays. The counts 2, 1, 2 divide them,
    // so index 2 is the second segment's only point.
    const int xs[] = {10, 10, -240, -240, -200}, ys[] = {20, 120, 120, 170, 170};
    ASSERT_EQ(5, object.pointCount);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(xs[i], object.xs[i]) << i;
        EXPECT_EQ(ys[i], object.ys[i]) << i;
    }
    EXPECT_TRUE(object.visible);
}

TEST_F(MyRouteObjectTest, RangesOfHugeSegmentsStopAtTheIntLimit)
{
    std::unique_ptr<RouteAnswer> route(answer({step(INT_MAX, 1, u"Far", {{0, 0}}), step(INT_MAX, 1, u"Farther", {{1, 1}}),
                                               step(5, 1, u"Arrive", {{2, 2}})}));
    MyRouteObject object;
    object.buildFromAnswer(route.get());
    ASSERT_EQ(3, object.getSegmentCount());
    // The running sum is capped instead of wrapping to a negative number: the second end would be
    // twice INT_MAX, and the last segment, 5 long, starts and ends at the cap.
    EXPECT_EQ((std::vector<int>{0, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}), object.getDistanceRanges());
}

TEST_F(MyRouteObjectTest, CoordinatesNeverBuiltGiveNoPoints)
{
    std::unique_ptr<RouteAnswer> route(answer(threeSegments()));
    ASSERT_EQ(-1, route->getCoordinates()->count());
    MyRouteObject object;
    object.buildFromAnswer(route.get());
    EXPECT_EQ(3, object.getSegmentCount());
    EXPECT_EQ(0, object.pointCount);
    EXPECT_EQ(nullptr, object.xs);
    // The count is still -1, so filling the object left the answer's coordinates unbuilt.
    EXPECT_EQ(-1, route->getCoordinates()->count());
}

TEST_F(MyRouteObjectTest, StaysEmptyWithoutAnswerOrSegments)
{
    MyRouteObject none;
    none.buildFromAnswer(nullptr);
    EXPECT_EQ(0, none.getSegmentCount());
    EXPECT_FALSE(none.visible);

    std::unique_ptr<RouteAnswer> route(answer({}));
    MyRouteObject empty;
    empty.buildFromAnswer(route.get());
    EXPECT_EQ(0, empty.getSegmentCount());
    EXPECT_TRUE(empty.getDistanceRanges().empty());
    EXPECT_FALSE(empty.visible);
    // The message is counted over both calls, so it must appear once in total.
    EXPECT_EQ(1u, logCount("Answer from WebService: segmentsSize==0"));
}

}  // namespace
