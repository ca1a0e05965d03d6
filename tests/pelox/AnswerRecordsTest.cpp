// The test service's answer records as the client reads them: each builder's record decoded by the named record
// reader, with the fields where the service operations' readers look for them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/System.h"
#include "pelox/AuthenticationAnswer.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"
#include "support/AnswerFrame.h"
#include "support/AnswerRecords.h"
#include "support/LoggedRuntimeTest.h"

namespace {

using answerframe::decode;

namespace ar = answerrecords;
using D = MGenericDescriptor;

// Each test builds an answer with the answerrecords helpers, runs it through decode and reads it
// as the client would: some fields by fixed position, others by name. A builder that moves or
// renames a field therefore fails here first.
class AnswerRecordsTest : public LoggedRuntimeTest {
protected:
    // The response of a service envelope.
    MGeneric* response(VLKNamedRecord* envelope)
    {
        // A negative index means the envelope carries no response; the helper then gives null,
        // which the tests assert on before they read fields.
        const int at = ServiceRequestHandler::responseIndex(envelope);
        return at >= 0 ? envelope->getMGENERIC(at) : nullptr;
    }
    // Copied into a string so that the test macros compare the characters and not the addresses.
    static std::u16string name(const MGeneric* r, int i) { return r->getDescriptor()->getName(i)->c_str(); }
    static int fieldIndex(const MGeneric* r, const char16_t* n) { return r->getDescriptor()->indexOf(String(n)); }
};

TEST_F(AnswerRecordsTest, EnvelopesCarryTheFlagAndTheResponse)
{
    auto found = decode(ar::genericAnswer(u"agent", 7, true, ar::serviceEnvelope(u"S", u"m", ar::record(u"", {}))));
    EXPECT_TRUE(found->flag);
    EXPECT_EQ(7, found->requestId);
    EXPECT_EQ(u"agent", std::u16string(found->name.c_str()));
    EXPECT_EQ(6, ServiceRequestHandler::responseIndex(found.get()));
    // The inner envelope is the same as above; with the flag false, responseIndex answers -1 where
    // it gave 6 before. The request number -1 must decode without trouble as well.
    auto missing = decode(ar::genericAnswer(u"agent", -1, false, ar::serviceEnvelope(u"S", u"m", ar::record(u"", {}))));
    EXPECT_FALSE(missing->flag);
    EXPECT_EQ(-1, ServiceRequestHandler::responseIndex(missing.get()));
}

TEST_F(AnswerRecordsTest, AuthenticationAnswersReadByPosition)
{
    ar::Authentication a;
    a.copyright = u"(c) maps";
    auto record = decode(ar::genericAnswer(u"agent", 1, true, ar::authenticationAnswer(a)));
    const AuthenticationAnswer read(record.get());
    EXPECT_EQ(1, read.status);
    EXPECT_EQ(u"city_test", std::u16string(read.mapName.c_str()));
    EXPECT_TRUE(read.hasExtent);
    EXPECT_DOUBLE_EQ(604.096, read.extent[2]);
    EXPECT_EQ(u"(c) maps", std::u16string(read.copyright.c_str()));
    // With fields of other types than expected, the reader must treat them as absent: NO_STATUS
    // and no extent, not a misread value.
    a.wrongTypes = true;
    auto wrong = decode(ar::genericAnswer(u"agent", 1, true, ar::authenticationAnswer(a)));
    const AuthenticationAnswer absent(wrong.get());
    EXPECT_EQ(AuthenticationAnswer::NO_STATUS, absent.status);
    EXPECT_FALSE(absent.hasExtent);
}

TEST_F(AnswerRecordsTest, GeocodingItemsHoldCoordinatePropertiesAndAttributes)
{
    ar::Place p;
    p.longitude = 510.0;
    p.latitude = 2820.0;
    p.name = u"Harbour Road";
    p.properties = {{u"type", u"street"}};
    p.attributes = {{u"zip", u"8000"}};
    auto envelope = decode(ar::genericAnswer(
        u"agent", 1, true, ar::serviceEnvelope(u"PeloxMapSearch", u"searchFree", ar::geocodingResponse({p, p}))));
    MGeneric* r = response(envelope.get());
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(D::MGENERIC_ARR, r->getDescriptor()->getType(0));
    ASSERT_EQ(2, r->getARRLength(0));
    // Index 1 takes the second of two equal places, which shows that the array holds whole items
    // and not just the first. In an item, field 0 is the coordinate, 2 the properties and 3 the
    // attributes; each of these pairs has its value at position 1.
    MGeneric* item = r->getARRMGENERIC(0, 1);
    EXPECT_EQ(510.0, item->getMGENERIC(0)->getDOUBLE(0));
    EXPECT_EQ(2820.0, item->getMGENERIC(0)->getDOUBLE(1));
    EXPECT_EQ(u"street", std::u16string(item->getARRMGENERIC(2, 0)->getSTRING(1)));
    EXPECT_EQ(u"8000", std::u16string(item->getARRMGENERIC(3, 0)->getSTRING(1)));
}

TEST_F(AnswerRecordsTest, ProximityPlacesSitInTheFirstAddressByPosition)
{
    ar::NearPlace p;
    p.longitude = 1.5;
    p.latitude = 2.5;
    p.distance = 120;
    p.side = u"left";
    p.name = u"Cafe";
    p.street = u"Quay";
    p.zip = u"8000";
    p.city = u"Brook";
    p.symbol = 42;
    auto envelope = decode(ar::genericAnswer(
        u"agent", 1, true, ar::serviceEnvelope(u"PeloxLocationService", u"findByPoints", ar::proximityResponse({p}))));
    MGeneric* r = response(envelope.get());
    ASSERT_NE(nullptr, r);
    // Addresses is found by name, but everything below it by position: field 10 of the first
    // address holds the places.
    const int addresses = fieldIndex(r, u"Addresses");
    ASSERT_GE(addresses, 0);
    MGeneric* first = r->getARRMGENERIC(addresses, 0);
    ASSERT_EQ(1, first->getARRLength(10));
    MGeneric* item = first->getARRMGENERIC(10, 0);
    // Longitude comes before latitude. The two values differ, so swapped fields would be noticed.
    EXPECT_EQ(1.5, item->getDOUBLE(3));
    EXPECT_EQ(2.5, item->getDOUBLE(4));
    EXPECT_EQ(120, item->getINT(5));
    EXPECT_EQ(u"left", std::u16string(item->getSTRING(6)));
    EXPECT_EQ(u"Cafe", std::u16string(item->getSTRING(8)));
    EXPECT_EQ(u"Quay", std::u16string(item->getSTRING(11)));
    EXPECT_EQ(u"Brook", std::u16string(item->getSTRING(13)));
    EXPECT_EQ(42, item->getINT(22));
}

TEST_F(AnswerRecordsTest, RoutesHoldSegmentsByPositionAndName)
{
    ar::RouteStep a;
    a.longitude = 10.0;
    a.length = 300;
    a.duration = 40;
    a.turn = 90;
    a.instruction = u"Turn <b>right</b>";
    a.points = {{100, 200}, {300, 400}};
    a.properties = {{u"streettype", u"3"}};
    // b differs from a in its length alone, so reading 200 and not 300 below proves that the
    // second segment was reached.
    ar::RouteStep b = a;
    b.length = 200;
    // The two passes differ in where the points are stored: doubles in Coordinates for world
    // coordinates, integers in MapCoordinates otherwise.
    for (bool world : {false, true}) {
        SCOPED_TRACE(world ? "world coordinates" : "map coordinates");
        auto envelope = decode(ar::genericAnswer(
            u"agent", 1, true, ar::serviceEnvelope(u"PeloxRouting", u"calculateRoute", ar::routeResponse(u"R7", {a, b}, world))));
        MGeneric* r = response(envelope.get());
        ASSERT_NE(nullptr, r);
        MGeneric* route = r->getMGENERIC(fieldIndex(r, u"Route"));
        ASSERT_NE(nullptr, route);
        EXPECT_EQ(u"R7", std::u16string(route->getSTRING(fieldIndex(route, u"RouteID"))));
        EXPECT_GT(route->getARRLength(3), 0);
        const int segments = fieldIndex(route, u"Segments");
        ASSERT_EQ(2, route->getARRLength(segments));
        MGeneric* s = route->getARRMGENERIC(segments, 1);
        EXPECT_EQ(10.0, s->getMGENERIC(0)->getDOUBLE(0));
        EXPECT_EQ(200, s->getINT(1));
        EXPECT_EQ(40, s->getINT(2));
        EXPECT_EQ(90, s->getMGENERIC(3)->getINT(1));
        EXPECT_EQ(u"Turn <b>right</b>", std::u16string(s->getARRMGENERIC(13, 0)->getSTRING(0)));
        const int coordinates = fieldIndex(s, world ? u"Coordinates" : u"MapCoordinates");
        ASSERT_GE(coordinates, 0);
        // Points are held as parallel arrays and not as pairs. From {100, 200} and {300, 400},
        // field 0 gets the first numbers, 100 and 300, so its length is 2 and its element 1 is
        // 300.
        EXPECT_EQ(2, s->getMGENERIC(coordinates)->getARRLength(0));
        if (world)
            EXPECT_EQ(300.0, s->getMGENERIC(coordinates)->getARRDOUBLE(0, 1));
        else
            EXPECT_EQ(300, s->getMGENERIC(coordinates)->getARRINT(0, 1));
        EXPECT_EQ(1, s->getARRLength(fieldIndex(s, u"Properties")));
    }
    auto shape = decode(ar::genericAnswer(
        u"agent", 1, true, ar::serviceEnvelope(u"PeloxRouting", u"fetchRouteShape", ar::routeShapeResponse({{1, 2}, {3, 4}, {5, 6}}, false))));
    MGeneric* r = response(shape.get());
    ASSERT_NE(nullptr, r);
    // Field 1 is the array of second numbers (2, 4 and 6 here), so it must be as long as the list
    // of points.
    EXPECT_EQ(3, r->getMGENERIC(fieldIndex(r, u"MapCoordinates"))->getARRLength(1));
}

TEST_F(AnswerRecordsTest, VersionCheckAnswersHoldOnlyTheGivenFields)
{
    ar::UpdateCheck only;
    only.hasUpdateAvailable = false;
    auto envelope = decode(ar::genericAnswer(
        u"agent", 1, true,
        ar::serviceEnvelope(u"PeloxAuthenticationService", u"checkPeloxMobileClientVersion", ar::updateCheckResponse(only))));
    MGeneric* r = response(envelope.get());
    ASSERT_NE(nullptr, r);
    // With hasUpdateAvailable cleared and nothing else set, ErrorCode is the one field left. An
    // unset field is missing from the record altogether, not sent with an empty value.
    ASSERT_EQ(1, r->getFieldCount());
    EXPECT_EQ(u"ErrorCode", name(r, 0));
}

} // namespace
