// The demo service's search answers as the client's result lists read them.
#include "support/DemoSearchCalls.h"

#include <gtest/gtest.h>

#include "DemoCallFixture.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/ProximityResultList.h"

using vorlinkpeer::Value;

namespace {

// Requests are built field by field as named values, answered directly by the demo reply
// functions, and decoded into the result lists that the client reads. Each test therefore covers
// the reading of the request, the search in the town and the writing of the answer together. The
// town and the service's map scale come from the base fixture, whose SetUp has to run before a
// request with a position is built. Wrong or incomplete requests go the same way and have to come
// back as lists that can still be counted.
Value texts(const std::string& name, const std::vector<std::string>& items) {
    Value v;
    v.name = name;
    for (const std::string& t : items) {
        Value e;
        e.text = t;
        v.elements.push_back(e);
    }
    return v;
}

class DemoSearchCallsTest : public DemoCallFixture {
protected:
    GeocodeResultList textSearch(const mapservice::GenericCall& c) {
        return GeocodeResultList(nullptr,
                                 decodedResponse(mapservice::demoTextSearchReply(c, town, demoService).response));
    }
    ProximityResultList nearSearch(const mapservice::GenericCall& c) {
        return ProximityResultList(nullptr,
                                   decodedResponse(mapservice::demoNearSearchReply(c, town, demoService).response));
    }
    // A "findByPoints" request around raster point (x, y).
    mapservice::GenericCall near(int x, int y, const std::string& radius, const std::vector<std::string>& layers,
                                 const std::string& most = "25") {
        // The point travels as an element of a list, not as a plain field, and holds its
        // coordinates in a nested position record.
        Value points;
        points.name = "Points";
        points.elements.push_back(at("Coordinate", x, y));
        // The order of these fields matters to the test that takes the radius out by its index:
        // Radius is field 3.
        return call({named("MaxNoOfGeocodeAlternatives", most), texts("CustomerLayerIDs", {""}),
                     texts("PeloxLayerIDs", layers), named("Radius", radius), points});
    }
};

} // namespace

TEST_F(DemoSearchCallsTest, AnAddressIsAnsweredAtItsHouse) {
    const GeocodeResultList list =
        textSearch(call({named("MaxNoOfAlternatives", "7"), named("SearchText", "Market Street 12")}));
    // The list is indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.propertyValue(0, 0).equals(u"Market Street 12"));
    // The house stands at raster point (1985, 875).
    EXPECT_NEAR(list.longitude(0), demoService.originX + 1985 * demoService.scaleX, 1e-6);
    // Latitude grows northwards but raster y grows southwards, so y = 875 lies 4096 - 875 = 3221
    // raster steps above the origin.
    EXPECT_NEAR(list.latitude(0), demoService.originY + (4096 - 875) * demoService.scaleY, 1e-6);
}

TEST_F(DemoSearchCallsTest, TextSearchKeepsToTheAskedCountAndAnswersBadRequestsWithNothing) {
    struct Row {
        const char* name;
        mapservice::GenericCall call;
        int count;
    };
    // A count that cannot be read does not turn into zero: "mark" still gives its four matches,
    // while a readable 2 cuts them to two.
    const Row rows[] = {
        {"partial name, two asked", call({named("MaxNoOfAlternatives", "2"), named("SearchText", "mark")}), 2},
        {"partial name, count not a number", call({named("MaxNoOfAlternatives", "x"), named("SearchText", "mark")}),
         4},
        {"no search text", call({named("MaxNoOfAlternatives", "7")}), 0},
        {"no request record", mapservice::GenericCall(), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(textSearch(r.call).count(), r.count) << r.name;
}

TEST_F(DemoSearchCallsTest, NearSearchListsPlacesOfTheAskedLayersWithTheirDistances) {
    // The client asks for the layer ids of its kinds of places, as the default data set names them.
    const demo::Poi& poi = town.pois()[0];
    const demo::PoiGroup& group = town.poiGroups()[poi.group];
    // The offsets 30 and 40 put the place exactly 50 away (900 + 1600 = 2500), so this also shows
    // that the radius includes its edge.
    const ProximityResultList close =
        nearSearch(near(poi.at.x + 30, poi.at.y + 40, "50", {std::to_string(group.layer)}));
    ASSERT_GE(close.count(), 1);
    EXPECT_TRUE(close.text1(0).equals(poi.name.c_str()));
    EXPECT_EQ(close.distance(0), 50);
    EXPECT_EQ(close.symbol(0), group.symbol);

    const ProximityResultList fuel = nearSearch(near(2000, 2000, "5000", {"12"}));
    EXPECT_EQ(fuel.count(), 5);  // every fuel station of the town
    for (int i = 0; i < fuel.count(); ++i)
        EXPECT_EQ(fuel.symbol(i), 2);
    // Two kinds asked at once; a symbol number is no layer id.
    EXPECT_EQ(nearSearch(near(2000, 2000, "5000", {"12", "9"})).count(), 10);
    // Fuel stations were asked for as layer 12 and came back with symbol 2, so asking for 2 would
    // find them if the two numbers were mixed up.
    EXPECT_EQ(nearSearch(near(2000, 2000, "5000", {"2"})).count(), 0);

    EXPECT_EQ(nearSearch(near(2000, 2000, "5000", {""}, "50")).count(), int(town.pois().size()));
    // With the same point and radius as before, only the asked maximum can bring the answer down
    // to 3.
    EXPECT_EQ(nearSearch(near(2000, 2000, "5000", {""}, "3")).count(), 3);
    EXPECT_EQ(nearSearch(near(0, 0, "100", {""})).count(), 0);
}

TEST_F(DemoSearchCallsTest, NearSearchWithoutItsPointOrRadiusFindsNothing) {
    EXPECT_EQ(nearSearch(call({named("Radius", "5000")})).count(), 0);
    mapservice::GenericCall noRadius = near(2000, 2000, "5000", {""});
    // Index 6 is where call() puts the request record, and index 3 in it is the Radius that near()
    // wrote. A change to either order would remove another field.
    noRadius.fields[6].fields.erase(noRadius.fields[6].fields.begin() + 3);
    EXPECT_EQ(nearSearch(noRadius).count(), 0);
    // A negative radius is answered with an empty list.
    EXPECT_EQ(nearSearch(near(2000, 2000, "-5", {""})).count(), 0);
}
