// The demo service's route answers as the client reads them: segments per street, modes, malformed requests.
#include "support/DemoRouteCall.h"

#include <gtest/gtest.h>

#include "DemoCallFixture.h"
#include "pelox/RouteSegments.h"
#include "pelox/RoutingHandler.h"

using vorlinkpeer::Value;

namespace {

class DemoRouteCallTest : public DemoCallFixture {
protected:
    RouteSegments segments(const mapservice::GenericCall& c) {
        const MGeneric* response = decodedResponse(mapservice::demoRouteReply(c, town, demoService).response);
        return RouteSegments(RoutingHandler::routeRecord(response));
    }
};

} // namespace

TEST_F(DemoRouteCallTest, CarRouteIsReadAsOneSegmentPerStreet) {
    const RouteSegments s = segments(call({at("Start", 2000, 2000), at("Destination", 3800, 0),
                                           named("CalculationMode", "Fastest"), named("VehicleType", "Car")}));
    // Three streets, then the destination itself, where the route ends.
    ASSERT_EQ(s.count(), 4);
    const int lengths[] = {1400, 400, 2000, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.length(i), lengths[i]) << i;
    EXPECT_EQ(s.totalLength(3), 3800);
    EXPECT_EQ(s.turn(3), 0);
    EXPECT_TRUE(s.instruction(3).equals(u"Motorway A 7"));
    EXPECT_EQ(s.pointCount(3), 1);
    // North onto the motorway is a left turn, which the client's codes from 5 up name.
    EXPECT_EQ(s.turn(2), RouteSegments::turnCode(90));
    EXPECT_GE(s.turn(2), 5);
    EXPECT_TRUE(s.instruction(0).equals(u"Castle Road"));
    EXPECT_GT(s.pointCount(0), 1);
    // Every step turns at a plain road junction: the description shows its turn's arrow.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.nodeType(i), 0) << i;
}

TEST_F(DemoRouteCallTest, ModesFollowCalculationAndVehicle) {
    struct Row {
        const char* name;
        const char* calculation;
        const char* vehicle;
        int metres;
    };
    // Across the park block: 283 m on the walk, 400 m around it by road.
    const Row rows[] = {{"walk", "Shortest", "Pedestrian", 283},
                        {"shortest drive", "Shortest", "Car", 400},
                        {"fastest drive", "Fastest", "Car", 400}};
    for (const Row& r : rows) {
        const RouteSegments s = segments(call({at("Start", 1400, 2200), at("Destination", 1600, 2400),
                                               named("CalculationMode", r.calculation),
                                               named("VehicleType", r.vehicle)}));
        ASSERT_GT(s.count(), 0) << r.name;
        EXPECT_EQ(s.totalLength(s.count() - 1), r.metres) << r.name;
    }
}

TEST_F(DemoRouteCallTest, MalformedRequestsGetARouteWithoutSegments) {
    Value nanStart = at("Start", 0, 0);
    nanStart.fields[0].fields[0].text = "nan";
    Value noPosition;
    noPosition.name = "Start";
    struct Row {
        const char* name;
        mapservice::GenericCall call;
    };
    const Row rows[] = {{"no request record", mapservice::GenericCall()},
                        {"no destination", call({at("Start", 2000, 2000)})},
                        {"position not a number", call({nanStart, at("Destination", 2000, 2000)})},
                        {"start without its position", call({noPosition, at("Destination", 2000, 2000)})}};
    for (const Row& r : rows)
        EXPECT_EQ(segments(r.call).count(), 0) << r.name;
}

TEST_F(DemoRouteCallTest, FarAwayPositionsSnapToTheNearestRoads) {
    Value far = at("Destination", 0, 0);
    far.fields[0].fields[0].text = "1e300";
    const RouteSegments s = segments(call({at("Start", 2000, 2000), far}));
    EXPECT_GT(s.count(), 0);
}
