// test-labels: threads
// Proximity search against the scripted map service: the request field by field, the answer as a result list
// with display texts, distances and location items, and every way the caller's request ends.
#include <string>
#include <vector>

#include "mbase/Integer.h"
#include "mbase/Vector.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ProximityResultList.h"
#include "peloxmc/ProximityService.h"
#include "pelox/ServiceCallFixture.h"

namespace {

namespace ar = answerrecords;
using namespace servicecalltest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The Vector and its Integers are created with new and keep the argument order. The request test
// relies on that order: ids 12, 15, 3 must arrive as the texts "12", "15", "3".
Vector* ids(std::initializer_list<int> values)
{
    Vector* v = new Vector(4);
    for (int id : values)
        v->addElement(new Integer(id));
    return v;
}

// Coordinates and symbol are the same for every place, so a test varies just distance, side and
// the texts. The position is in minutes: 690.5 is 11 degrees 30.5 minutes. Both fractions are
// exact in binary, so they can be compared without a tolerance.
ar::NearPlace place(int distance, const std::u16string& side, const std::u16string& name,
                    const std::u16string& street, const std::u16string& zip, const std::u16string& city)
{
    ar::NearPlace p;
    p.longitude = 690.5;
    p.latitude = 2880.25;
    p.distance = distance;
    p.side = side;
    p.name = name;
    p.street = street;
    p.zip = zip;
    p.city = city;
    p.symbol = 405;
    return p;
}

// Flattens the elements to their texts, so one comparison covers number, order and content.
std::vector<std::string> texts(const vorlinkpeer::Value& array)
{
    std::vector<std::string> out;
    for (const vorlinkpeer::Value& e : array.elements)
        out.push_back(e.text);
    return out;
}

class ProximityServiceTest : public ServiceCallFixture {
protected:
    // The service was built on the client and the panel's session holder, so it goes before the
    // base fixture tears down. A test that never called makeService deletes a null pointer, which
    // does nothing.
    void TearDown() override
    {
        delete proximity;
        proximity = nullptr;
        ServiceCallFixture::TearDown();
    }
    // Needs client and mapPanel to exist already, so call connectClient, or openClientPanel and
    // makeClient, first.
    void makeService() { proximity = new ProximityService(client, mapPanel->sessionHolder); }
    void answerWith(mapservice::CallScript script) { service.onCall("PeloxLocationService", "findByPoints", script); }

    ProximityService* proximity = nullptr;
};

TEST_F(ProximityServiceTest, SendsLayersRadiusAndCentreInMinutes)
{
    connectClient();
    answerWith([](const mapservice::GenericCall&) { return reply(ar::proximityResponse({})); });
    makeService();
    ProximityParams q;
    // Just this one list is set. It must come out under PeloxLayerIDs, while CustomerLayerIDs
    // shows how an unset list is sent.
    q.setLayerIds(ids({12, 15, 3}));
    // The parameters take degrees and the request carries minutes: 11.5 * 60 = 690 and 48 * 60 =
    // 2880.
    q.longitude = 11.5;
    q.latitude = 48.0;
    q.maxResults = 25;
    q.radius = 2000;
    Request* r = callerRequest();
    proximity->findByPoints(q, r);
    ASSERT_TRUE(r->waitProcessed(5000));

    const mapservice::GenericCall call = waitCall("findByPoints");
    EXPECT_EQ("PeloxLocationService", call.service);
    ASSERT_EQ("FindByPointsRequest", call.fields.at(6).name);
    const vorlinkpeer::Value& request = *call.request();
    // Names and type codes in the order they are sent. The loop compares by position, so a swapped
    // pair of fields fails even if both are present.
    const std::vector<std::pair<std::string, int>> layout{{"MaxNoOfGeocodeAlternatives", 4},
                                                          {"CustomerLayerIDs", 134},
                                                          {"PeloxLayerIDs", 134},
                                                          {"Radius", 4},
                                                          {"Points", 128}};
    // Must stop the test on a mismatch, because the code below indexes fields 0 to 4 directly.
    ASSERT_EQ(layout.size(), request.fields.size());
    for (size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(layout[i].first, request.fields[i].name) << i;
        EXPECT_EQ(layout[i].second, request.fields[i].type) << i;
    }
    EXPECT_EQ("25", request.fields[0].text);
    // A missing list is one empty text.
    EXPECT_EQ((std::vector<std::string>{""}), texts(request.fields[1]));
    EXPECT_EQ((std::vector<std::string>{"12", "15", "3"}), texts(request.fields[2]));
    EXPECT_EQ("2000", request.fields[3].text);
    ASSERT_EQ(1u, request.fields[4].elements.size());
    const vorlinkpeer::Value& point = request.fields[4].elements[0];
    ASSERT_EQ("Coordinate", point.fields.at(0).name);
    // Whole minutes are written with the decimal point but no digit after it, hence "690." and not
    // "690" or "690.0".
    EXPECT_EQ((Pairs{{"Longitude", "690."}, {"Latitude", "2880."}}), namedTexts(point.fields[0]));
}

TEST_F(ProximityServiceTest, TheAnswerBecomesTheCallersList)
{
    connectClient();
    answerWith([](const mapservice::GenericCall&) {
        return reply(ar::proximityResponse({place(250, u"Left", u"Opera", u"Falkenstrasse", u"8008", u"Zurich"),
                                            place(0, u"", u"", u"", u"", u"Bern")}));
    });
    makeService();
    ProximityParams q;
    Request* r = callerRequest();
    proximity->findByPoints(q, r);
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, r->status);
    ASSERT_NE(nullptr, r->result);
    // The result is held under a more general type, so its class id is checked before the
    // static_cast, which checks nothing at run time.
    ASSERT_TRUE(r->result->instanceof(OID_RESULTLIST));
    ProximityResultList* list = static_cast<ProximityResultList*>(r->result);
    ASSERT_EQ(2, list->count());
    EXPECT_DOUBLE_EQ(690.5, list->longitude(0));
    EXPECT_DOUBLE_EQ(2880.25, list->latitude(1));
    // The answer says "Left" with a capital and the list turns it into -1. The same side gives the
    // "<<<" line in the distance text below.
    EXPECT_EQ(-1, list->side(0));
    EXPECT_EQ(250, list->distance(0));
    EXPECT_EQ(u"Opera", std::u16string(list->text1(0).c_str()));
    // textField reads by position within the item; position 12 holds the zip.
    EXPECT_EQ(u"8008", std::u16string(list->textField(0, 12).c_str()));
    // The old content shows that describe replaces the distance text instead of appending to it.
    String text, distance(u"old");
    // The returned location belongs to the caller, who deletes it.
    MMCLocation* location = list->describe(0, text, &distance, true);
    ASSERT_NE(nullptr, location);
    EXPECT_EQ(405, location->symbol);
    delete location;
    EXPECT_EQ(u"250m\n<<<", std::u16string(distance.c_str()));
    EXPECT_EQ(u"Opera\nFalkenstrasse,  8008 Zurich", std::u16string(text.c_str()));
    // One describe call has been made by now, and the counter stands at 1.
    EXPECT_EQ(1, list->getCounter());
}

struct DescribeRow {
    // Becomes the suffix of the generated test name, so it must be unique among the rows and made
    // of letters and digits.
    const char* name;
    ar::NearPlace place;
    bool metric;
    std::u16string text;
    std::u16string distance;
};

// Needs no service or connection: the list is built straight from a decoded response.
class ProximityDescribeTest : public ServiceCallFixture, public ::testing::WithParamInterface<DescribeRow> {};

TEST_P(ProximityDescribeTest, ComposesTextAndDistance)
{
    const DescribeRow& row = GetParam();
    ProximityResultList list(nullptr, decodedResponse(ar::proximityResponse({row.place})));
    // Rows that expect "kept" prove that describe leaves the distance string untouched, rather
    // than clearing it.
    String text, distance(u"kept");
    MMCLocation* location = list.describe(0, text, &distance, row.metric);
    ASSERT_NE(nullptr, location);
    delete location;
    EXPECT_EQ(row.text, std::u16string(text.c_str()));
    EXPECT_EQ(row.distance, std::u16string(distance.c_str()));
}

// Distances: 1609 m is about 1759.6 yards and shows as 1760yd; 1050 m switches to 1.05km, while 5
// m stays in metres. With 0 or -3 nothing is written, not even the arrow for "left", and "up"
// gives no arrow line. Texts: the first line is the name, else the street, else the place. The
// rest follows after the line break, which stays even when the place alone fills the first line.
INSTANTIATE_TEST_SUITE_P(
    Items, ProximityDescribeTest,
    ::testing::Values(
        DescribeRow{"NameStreetZipCityRight", place(1609, u"right", u"Opera", u"Main", u"8008", u"Zurich"), false,
                    u"Opera\nMain,  8008 Zurich", u"1760yd\n>>>"},
        DescribeRow{"NameStreetOnly", place(1050, u"", u"Opera", u"Main", u"", u""), true, u"Opera\nMain",
                    u"1.05km"},
        DescribeRow{"NameWithoutStreet", place(5, u"up", u"Opera", u"", u"8008", u"Zurich"), true,
                    u"Opera\n8008 Zurich", u"5m"},
        DescribeRow{"PlaceOnly", place(0, u"left", u"", u"", u"8008", u"Zurich"), true, u"8008 Zurich\n", u"kept"},
        DescribeRow{"StreetWithoutName", place(-3, u"", u"", u"Main", u"", u"Soho"), true, u"Main\nSoho",
                    u"kept"}),
    [](const ::testing::TestParamInfo<DescribeRow>& info) { return info.param.name; });

class ProximityResultListTest : public ServiceCallFixture {};

TEST_F(ProximityResultListTest, AbsentPlacesAndFieldsReadAsEmptyValues)
{
    // Without "Addresses": no items, no location, the counter still raised.
    ProximityResultList none(nullptr, decodedResponse(ar::record(u"response", {ar::intField(u"Addresses", 1)})));
    // The record does have an entry called "Addresses", but it is an integer and not an array of
    // records, so the list counts no items.
    EXPECT_EQ(0, none.count());
    String text;
    // A null distance pointer is accepted when the caller wants the text alone.
    EXPECT_EQ(nullptr, none.describe(0, text, nullptr, true));
    EXPECT_EQ(1, none.getCounter());
    // An item of four fields, the longitude a text: everything by position beyond it is absent.
    const ar::Node shortItems = ar::record(
        u"response",
        {ar::recordArray(u"addresses",
                         {ar::recordArray(u"0", {}, {}), ar::intField(u"1", 0), ar::intField(u"2", 0),
                          ar::intField(u"3", 0), ar::intField(u"4", 0), ar::intField(u"5", 0), ar::intField(u"6", 0),
                          ar::intField(u"7", 0), ar::intField(u"8", 0), ar::intField(u"9", 0),
                          ar::recordArray(u"Locations", {ar::intField(u"a", 0)}, {})},
                         {ar::record(u"", {ar::recordArray(u"0", {}, {}), ar::intField(u"1", 0),
                                           ar::intField(u"2", 0), ar::intField(u"3", 0), ar::intField(u"4", 0),
                                           ar::intField(u"5", 0), ar::intField(u"6", 0), ar::intField(u"7", 0),
                                           ar::intField(u"8", 0), ar::intField(u"9", 0),
                                           ar::recordArray(u"Locations",
                                                           {ar::intField(u"a", 0), ar::stringField(u"b", u""),
                                                            ar::intField(u"c", 0), ar::stringField(u"d", u"")},
                                                           {ar::record(u"", {ar::intField(u"a", 7),
                                                                             ar::stringField(u"b", u"x"),
                                                                             ar::intField(u"c", 2),
                                                                             ar::stringField(u"d", u"8.5")})})})})});
    // The item comes from the Locations array nested in the address, not from the address's own
    // fields 0 to 9: those are zero, while the item's first field reads 7.
    ProximityResultList odd(nullptr, decodedResponse(shortItems));
    ASSERT_EQ(1, odd.count());
    EXPECT_EQ(7, odd.intField(0, 0));
    // The text "8.5" is not parsed into a number; a field of the wrong type reads as 0.
    EXPECT_EQ(0.0, odd.longitude(0));
    EXPECT_EQ(0, odd.distance(0));
    EXPECT_EQ(0, odd.symbol(0));
    EXPECT_EQ(0, odd.side(0));
    // Field 1 exists but holds the text "x", so it reads as 0 too.
    EXPECT_EQ(0, odd.intField(0, 1));
    // Item 5 lies beyond the single item; an index out of range gives 0 as well.
    EXPECT_EQ(0, odd.intField(5, 0));
    EXPECT_EQ(u"", std::u16string(odd.text1(0).c_str()));
    String oddText;
    MMCLocation* location = odd.describe(0, oddText, nullptr, true);
    ASSERT_NE(nullptr, location);
    delete location;
    // With name, street and place all empty, the line break between the two lines is what remains.
    EXPECT_EQ(u"\n", std::u16string(oddText.c_str()));
}

struct EndRow {
    const char* name;
    mapservice::Reply::Kind kind;
    bool serviceFound;
    int status;
};

// Takes answerWith, makeService and the teardown from ProximityServiceTest and adds the row as
// parameter.
class ProximityEndTest : public ProximityServiceTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(ProximityEndTest, TheCallersRequestEndsWithoutResult)
{
    const EndRow& row = GetParam();
    connectClient();
    answerWith([&row](const mapservice::GenericCall&) {
        mapservice::Reply r = reply(ar::proximityResponse({}), row.kind);
        // With serviceFound false, even a reply of kind ANSWER must end the request as failed.
        r.serviceFound = row.serviceFound;
        return r;
    });
    makeService();
    ProximityParams q;
    Request* r = callerRequest();
    proximity->findByPoints(q, r);
    // A silent service never ends the request, so the test has to. Waiting for the call first
    // makes sure that cancelAll meets a request already sent and still open.
    if (row.kind == mapservice::Reply::SILENT) {
        waitCall("findByPoints");
        EXPECT_FALSE(r->isProcessed());
        proximity->cancelAll();
    }
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(row.status, r->status);
    EXPECT_EQ(nullptr, r->result);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProximityEndTest,
    ::testing::Values(EndRow{"UnusableAnswer", mapservice::Reply::ANSWER, false, ServiceRequestHandler::STATUS_FAILED},
                      EndRow{"SessionDrop", mapservice::Reply::DROP, true, ServiceRequestHandler::STATUS_DROPPED},
                      EndRow{"Cancel", mapservice::Reply::SILENT, true, ServiceRequestHandler::STATUS_CANCELLED}),
    [](const ::testing::TestParamInfo<EndRow>& info) { return info.param.name; });

TEST_F(ProximityServiceTest, WithoutConnectionTheRequestEndsNotSent)
{
    // Panel and client are created without connectClient, so the service has a client to work with
    // but no connection.
    openClientPanel();
    makeClient();
    makeService();
    ProximityParams q;
    Request* r = callerRequest();
    proximity->findByPoints(q, r);
    // Checked without waiting: findByPoints must have ended the request by the time it returns.
    ASSERT_TRUE(r->isProcessed());
    EXPECT_EQ(-11, r->status);
}

} // namespace
