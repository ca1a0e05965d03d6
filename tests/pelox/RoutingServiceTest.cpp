// test-labels: threads
// Routing against the scripted map service: the calculation, route and shape requests field by field, their
// answers as routes and shapes, and every way the caller's request ends.
#include <functional>
#include <string>
#include <vector>

#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "pelox/RouteSegments.h"
#include "pelox/RouteShape.h"
#include "pelox/RoutingService.h"
#include "support/ThreadGate.h"
#include "ServiceCallFixture.h"

namespace {

namespace ar = answerrecords;
using namespace servicecalltest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Both turns are half circles that differ in sign, so the segments can prove that the sign
// survives. The lengths 100 and 250 differ from each other and from their sum, so a swapped or
// missing step shows up in the total.
ar::Node twoSegments()
{
    ar::RouteStep a, b;
    a.length = 100;
    a.turn = -180;
    a.points = {{1, 2}};
    b.length = 250;
    b.turn = 180;
    b.points = {{3, 4}};
    return ar::routeResponse(u"R-1", {a, b}, false);
}

// The position record's fields of a "LatLongCoordinate" value.
Pairs position(const vorlinkpeer::Value& latLong) { return namedTexts(latLong.fields.at(0)); }

// The route answer "R-" + n of one segment.
ar::Node routeNumbered(int n)
{
    // The id is built from a single digit, u'0' + n, so n has to stay within 0 to 9. For n = 2 the
    // answer is "R-2" with a length of 20 and the point {2, 2}.
    ar::RouteStep step;
    step.length = 10 * n;
    step.points = {{n, n}};
    return ar::routeResponse(u"R-" + std::u16string(1, static_cast<char16_t>(u'0' + n)), {step}, false);
}

// Runs a step when the request it listens to ends, on the thread that ends it.
class OnEnd : public Listener {
public:
    explicit OnEnd(std::function<void()> step) : step(std::move(step)) {}
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        // The step runs inside the notification, so whoever ends the request is held up until the
        // step returns. A test uses this to stop in the middle of a call.
        step();
        return 0;
    }
    std::function<void()> step;
};

class RoutingServiceTest : public ServiceCallFixture {
protected:
    void TearDown() override
    {
        // The service goes before the base fixture deletes the results of the callers' requests
        // and releases them. Otherwise it would still exist with requests that the test has
        // already given up.
        delete routing;
        routing = nullptr;
        ServiceCallFixture::TearDown();
    }
    // Needs connectClient() first, because that is what creates the client and the panel whose
    // session holder is passed on here.
    void makeService() { routing = new RoutingService(client, mapPanel->sessionHolder); }
    void answerWith(const std::string& method, mapservice::CallScript script)
    {
        service.onCall("PeloxRouting", method, script);
    }
    // Fills everything but the via points with fixed values that the request checks rely on.
    // Positions are given as longitude, then latitude, in degrees. The tests hand the new
    // positions to the plan and do not delete them.
    static void plan(RoutePlan& p, int mode)
    {
        p.mode = mode;
        p.language = u"de";
        p.nicValue = u"n-1";
        p.ignoreWaypoints = 1;
        p.setStartPosition(new NamedPosition(8.5, 47.0));
        p.setDestPosition(new NamedPosition(11.5, 48.0));
    }

    RoutingService* routing = nullptr;
};

// One plan mode and the two texts it has to turn into, the calculation mode and the vehicle type
// of the request.
struct ModeRow {
    const char* name;
    int mode;
    std::string calculation;
    std::string vehicle;
};

class RoutingModeTest : public RoutingServiceTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(RoutingModeTest, SendsTheCalculationOfThePlan)
{
    const ModeRow& row = GetParam();
    connectClient();
    // The answer has to be scripted before the call is made. The route itself does not matter
    // here, it just lets the caller's request end.
    answerWith("calculateRoute", [](const mapservice::GenericCall&) { return reply(twoSegments()); });
    makeService();
    RoutePlan p;
    plan(p, row.mode);
    // The two via points differ in both coordinates, so the checks below notice a changed order as
    // well as swapped axes.
    p.viaPoints.addElement(new NamedPosition(9.0, 47.5));
    p.viaPoints.addElement(new NamedPosition(10.0, 47.75));
    Request* r = callerRequest();
    routing->calculateRoute(p, r);
    ASSERT_TRUE(r->waitProcessed(5000));

    // Returns a copy of the call the service read, so the checks work on what went over the
    // connection and not on the plan.
    const mapservice::GenericCall call = waitCall("calculateRoute");
    EXPECT_EQ("PeloxRouting", call.service);
    // Field 6 of the wrapper carries the request record, and its field name is the request name.
    // The record is reached through call.request() below.
    ASSERT_EQ("CalculateRouteRequest", call.fields.at(6).name);
    const vorlinkpeer::Value& request = *call.request();
    // Names and type codes in sending order. The order is part of the check, as the fields are
    // compared by index. ViaPoints and Properties, which are read through their elements below,
    // share the code 128.
    const std::vector<std::pair<std::string, int>> layout{
        {"Start", 0},          {"Destination", 0},    {"ViaPoints", 128},       {"CalculationMode", 6},
        {"VehicleType", 6},    {"DescriptionLanguage", 6}, {"IgnoreWaypoints", 4}, {"IgnoreDescription", 4},
        {"Properties", 128}};
    // Stops the test on a different field count, because the loop and the checks after it index
    // the fields directly.
    ASSERT_EQ(layout.size(), request.fields.size());
    for (size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(layout[i].first, request.fields[i].name) << i;
        EXPECT_EQ(layout[i].second, request.fields[i].type) << i;
    }
    // Degrees leave as minutes of arc, so the start 8.5, 47.0 becomes 8.5 * 60 = 510 and 47 * 60 =
    // 2820. The values are compared as text, which is why the bare decimal point at the end is
    // expected.
    EXPECT_EQ((Pairs{{"Longitude", "510."}, {"Latitude", "2820."}}), position(request.fields[0]));
    EXPECT_EQ((Pairs{{"Longitude", "690."}, {"Latitude", "2880."}}), position(request.fields[1]));
    ASSERT_EQ(2u, request.fields[2].elements.size());
    // The via points are converted the same way and keep their order: 9.0, 47.5 gives 540 and
    // 2850, and 10.0, 47.75 gives 600 and 2865.
    EXPECT_EQ((Pairs{{"Longitude", "540."}, {"Latitude", "2850."}}), position(request.fields[2].elements[0]));
    EXPECT_EQ((Pairs{{"Longitude", "600."}, {"Latitude", "2865."}}), position(request.fields[2].elements[1]));
    EXPECT_EQ(row.calculation, request.fields[3].text);
    EXPECT_EQ(row.vehicle, request.fields[4].text);
    EXPECT_EQ("de", request.fields[5].text);
    // Comes from the plan's ignoreWaypoints of 1, while the IgnoreDescription after it is expected
    // as 0 without the test setting anything for it.
    EXPECT_EQ("1", request.fields[6].text);
    EXPECT_EQ("0", request.fields[7].text);
    // The pairs are compared in order too. Of the five, "nic" is the one that carries a value set
    // by plan().
    EXPECT_EQ((Pairs{{"DetailedRoute", "TRUE"},
                     {"RespondRouteSegmentProperties", "TRUE"},
                     {"SynchronizeClient", "TRUE"},
                     {"nic", "n-1"},
                     {"CoordinatesStyle", "MAP"}}),
              pairs(request.fields[8]));
}

// Mode 5 stands for a value beyond the three specific rows and has to give the same texts as mode
// 0. The row names become part of the test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Modes, RoutingModeTest,
                         ::testing::Values(ModeRow{"FastestByCar", 0, "Fastest", "Car"},
                                           ModeRow{"ShortestByCar", 1, "Shortest", "Car"},
                                           ModeRow{"ShortestOnFoot", 2, "Shortest", "Pedestrian"},
                                           ModeRow{"OtherModesFastestByCar", 5, "Fastest", "Car"}),
                         [](const ::testing::TestParamInfo<ModeRow>& info) { return info.param.name; });

TEST_F(RoutingServiceTest, WithoutViaPointsTheArrayIsEmpty)
{
    connectClient();
    answerWith("calculateRoute", [](const mapservice::GenericCall&) { return reply(twoSegments()); });
    makeService();
    RoutePlan p;
    plan(p, 0);
    Request* r = callerRequest();
    routing->calculateRoute(p, r);
    ASSERT_TRUE(r->waitProcessed(5000));
    // The ViaPoints field still has to be sent at index 2, just without elements. If it were left
    // out, the fields after it would move up by one.
    EXPECT_EQ(0u, waitCall("calculateRoute").request()->fields.at(2).elements.size());
}

TEST_F(RoutingServiceTest, TheRouteBecomesTheCallersAnswer)
{
    connectClient();
    answerWith("calculateRoute", [](const mapservice::GenericCall&) { return reply(twoSegments()); });
    makeService();
    RoutePlan p;
    plan(p, 0);
    Request* r = callerRequest();
    routing->calculateRoute(p, r);
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, r->status);
    // The request holds its result through a base type, so the cast also checks that the answer
    // was turned into a route. The request keeps the ownership, and the fixture deletes the
    // result.
    RouteAnswer* answer = dynamic_cast<RouteAnswer*>(r->result);
    ASSERT_NE(nullptr, answer);
    String id;
    ASSERT_TRUE(answer->routeId(id));
    EXPECT_EQ(u"R-1", std::u16string(id.c_str()));
    const RouteSegments* s = answer->getSegments();
    ASSERT_EQ(2, s->count());
    // The total runs up to and including the given segment: 100 + 250 = 350 for index 1.
    EXPECT_EQ(350, s->totalLength(1));
    // The turns of -180 and 180 degrees map to different codes, 4 and 5, so the sign decides at
    // the half circle.
    EXPECT_EQ(4, s->turn(0));
    EXPECT_EQ(5, s->turn(1));
}

// Both fetches are started before either is waited for, so a route fetch and a shape fetch have to
// run side by side without one replacing the other.
TEST_F(RoutingServiceTest, FetchesSendTheRouteIdAndGiveRouteAndShape)
{
    connectClient();
    answerWith("fetchRoute", [](const mapservice::GenericCall&) { return reply(twoSegments()); });
    answerWith("fetchRouteShape", [](const mapservice::GenericCall&) {
        return reply(ar::routeShapeResponse({{5, 6}, {7, 8}}, false));
    });
    makeService();
    Request* route = callerRequest();
    routing->fetchRoute(String(u"R-1"), route);
    Request* shape = callerRequest();
    routing->fetchRouteShape(String(u"R-1"), shape);
    ASSERT_TRUE(route->waitProcessed(5000));
    ASSERT_TRUE(shape->waitProcessed(5000));
    ASSERT_NE(nullptr, dynamic_cast<RouteAnswer*>(route->result));
    RouteShape* points = dynamic_cast<RouteShape*>(shape->result);
    ASSERT_NE(nullptr, points);
    EXPECT_EQ(2, points->count());
    // Index 1 is the second scripted point, {7, 8}, so its y is 8.
    EXPECT_EQ(8, points->y(1));
    for (const char* method : {"fetchRoute", "fetchRouteShape"}) {
        const mapservice::GenericCall call = waitCall(method);
        EXPECT_EQ(std::string(method) == "fetchRoute" ? "FetchRouteRequest" : "FetchRouteShapeRequest",
                  call.fields.at(6).name);
        const vorlinkpeer::Value& request = *call.request();
        ASSERT_EQ(2u, request.fields.size());
        EXPECT_EQ("RouteID", request.fields[0].name);
        EXPECT_EQ("R-1", request.fields[0].text);
        EXPECT_EQ("RequestProperties", request.fields[1].name);
        EXPECT_EQ((Pairs{{"CoordinatesStyle", "MAP"}}), pairs(request.fields[1]));
    }
}

TEST_F(RoutingServiceTest, TwoLayoutsUnderOneRequestNameKeepTheirOwnFields)
{
    connectClient();
    answerWith("fetchRoute", [](const mapservice::GenericCall&) { return reply(twoSegments()); });
    makeService();
    // Another sender's fetch of the same request name with its own layout, sent first with a cached descriptor.
    MGenericDescriptor* other = new MGenericDescriptor();
    // This layout shares just the first field, RouteID, with the one the routing service sends. A
    // mix-up of the two therefore shows in the field names.
    other->addField(u"RouteID", MGenericDescriptor::STRING, nullptr);
    other->addField(u"IgnoreWaypoints", MGenericDescriptor::INT, nullptr);
    other->addField(u"DescriptionLanguage", MGenericDescriptor::STRING, nullptr);
    other->addField(u"RoutingServiceID", MGenericDescriptor::STRING, nullptr);
    // The second round matters most: by then both layouts have been sent once, so a descriptor
    // cached under the request name alone would be picked up for the wrong sender.
    for (int round = 0; round < 2; ++round) {
        // The record shares the descriptor without owning it, which allows both rounds to use the
        // same one and leaves the deletion to the test.
        MGeneric* record = new MGeneric(other, nullptr, MGeneric::SHARED_DESCRIPTOR);
        record->setSTRING(0, u"R-9");
        record->setINT(1, 1);
        record->setSTRING(2, u"en");
        record->setSTRING(3, u"svc");
        Request* first = new Request();
        client->sendGenericDataToService(String(u"PeloxRouting"), String(u"fetchRoute"), String(u"FetchRouteRequest"),
                                         record, first, true);
        ASSERT_TRUE(first->waitProcessed(5000));
        // The answered plain request has left the session; its answer record is ours.
        delete first->result;
        first->release();
        Request* ours = callerRequest();
        routing->fetchRoute(String(u"R-1"), ours);
        ASSERT_TRUE(ours->waitProcessed(5000));
    }
    const std::vector<mapservice::GenericCall> calls = callsOf("fetchRoute");
    // Two rounds of two calls, each waited for before the next, give a fixed order: the other
    // sender's at 0 and 2, the routing service's at 1 and 3.
    ASSERT_EQ(4u, calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        std::vector<std::string> names;
        for (const vorlinkpeer::Value& f : calls[i].request()->fields)
            names.push_back(f.name);
        if (i % 2 == 0)
            EXPECT_EQ((std::vector<std::string>{"RouteID", "IgnoreWaypoints", "DescriptionLanguage",
                                                "RoutingServiceID"}),
                      names)
                << i;
        else
            EXPECT_EQ((std::vector<std::string>{"RouteID", "RequestProperties"}), names) << i;
    }
    // The client goes before the descriptor, because its cached wrapper was made for that
    // descriptor. The pointer is cleared so that the teardown does not meet a deleted client.
    PeloxClient::dispose(client);
    client = nullptr;
    delete other;
}

// A response that arrives properly but holds no usable route or shape, with the method whose
// answer it is.
struct EmptyRow {
    const char* name;
    const char* method;
    ar::Node response;
};

class RoutingEmptyAnswerTest : public RoutingServiceTest, public ::testing::WithParamInterface<EmptyRow> {};

TEST_P(RoutingEmptyAnswerTest, EndsWithoutResult)
{
    const EmptyRow& row = GetParam();
    connectClient();
    // The script may keep a reference to the row, since the test parameter lives longer than the
    // test body.
    answerWith(row.method, [&row](const mapservice::GenericCall&) { return reply(row.response); });
    makeService();
    Request* r = callerRequest();
    if (std::string(row.method) == "calculateRoute") {
        RoutePlan p;
        plan(p, 0);
        routing->calculateRoute(p, r);
    } else if (std::string(row.method) == "fetchRoute") {
        routing->fetchRoute(String(u"R-1"), r);
    } else {
        routing->fetchRouteShape(String(u"R-1"), r);
    }
    ASSERT_TRUE(r->waitProcessed(5000));
    // The status tells that an answer came, not that it could be used. A caller has to check the
    // result for null even after STATUS_ANSWERED.
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, r->status);
    EXPECT_EQ(nullptr, r->result);
}

// Clears one list inside the route record and leaves the rest of a good answer, both segments
// included, so the missing result can be put down to that list alone.
ar::Node withoutOverview()
{
    ar::Node route = twoSegments();
    route.fields[0].fields[3].elements.clear();
    return route;
}

// The second row does have a field named Route, but as an integer instead of a record, so a match
// by name alone is not enough.
INSTANTIATE_TEST_SUITE_P(
    Answers, RoutingEmptyAnswerTest,
    ::testing::Values(EmptyRow{"RouteWithEmptyOverview", "calculateRoute", withoutOverview()},
                      EmptyRow{"NoRouteRecord", "fetchRoute", ar::record(u"response", {ar::intField(u"Route", 1)})},
                      EmptyRow{"ShapeWithoutFields", "fetchRouteShape", ar::record(u"response", {})}),
    [](const ::testing::TestParamInfo<EmptyRow>& info) { return info.param.name; });

// What the service does with the call, and the status the caller's request must end with. With
// serviceFound false, a reply of kind ANSWER still arrives but counts as a failure.
struct EndRow {
    const char* name;
    mapservice::Reply::Kind kind;
    bool serviceFound;
    int status;
};

class RoutingEndTest : public RoutingServiceTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(RoutingEndTest, TheCallersRequestEndsWithoutResult)
{
    const EndRow& row = GetParam();
    connectClient();
    answerWith("calculateRoute", [&row](const mapservice::GenericCall&) {
        // Each row carries the same good route, so a null result comes from the way the call ended
        // and not from the content.
        mapservice::Reply r = reply(twoSegments(), row.kind);
        r.serviceFound = row.serviceFound;
        return r;
    });
    makeService();
    RoutePlan p;
    plan(p, 0);
    Request* r = callerRequest();
    routing->calculateRoute(p, r);
    // Nothing comes back for a silent call, so the test has to end it. Waiting until the service
    // has read it makes sure that a call under way is cancelled, and that it was still open until
    // then.
    if (row.kind == mapservice::Reply::SILENT) {
        waitCall("calculateRoute");
        EXPECT_FALSE(r->isProcessed());
        routing->cancelAll();
    }
    ASSERT_TRUE(r->waitProcessed(5000));
    EXPECT_EQ(row.status, r->status);
    EXPECT_EQ(nullptr, r->result);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RoutingEndTest,
    ::testing::Values(EndRow{"UnusableAnswer", mapservice::Reply::ANSWER, false, ServiceRequestHandler::STATUS_FAILED},
                      EndRow{"SessionDrop", mapservice::Reply::DROP, true, ServiceRequestHandler::STATUS_DROPPED},
                      EndRow{"Cancel", mapservice::Reply::SILENT, true, ServiceRequestHandler::STATUS_CANCELLED}),
    [](const ::testing::TestParamInfo<EndRow>& info) { return info.param.name; });

// The client is connected, so the refusal can be put down to the input: no positions, a start
// without a destination, a default String as id and an empty one.
TEST_F(RoutingServiceTest, WhatCannotBeSentEndsAtOnce)
{
    connectClient();
    makeService();
    RoutePlan noEnds;
    Request* withoutEnds = callerRequest();
    routing->calculateRoute(noEnds, withoutEnds);
    RoutePlan onlyStart;
    onlyStart.setStartPosition(new NamedPosition(1.0, 2.0));
    Request* withoutDestination = callerRequest();
    routing->calculateRoute(onlyStart, withoutDestination);
    Request* noRoute = callerRequest();
    routing->fetchRoute(String(), noRoute);
    Request* noShape = callerRequest();
    routing->fetchRouteShape(String(u""), noShape);
    for (Request* r : {withoutEnds, withoutDestination, noRoute, noShape}) {
        // There is no waiting here on purpose: the requests must have ended by the time the calls
        // return. The status is the same -11 that a dropped call ends with.
        ASSERT_TRUE(r->isProcessed());
        EXPECT_EQ(-11, r->status);
    }
    EXPECT_TRUE(callsOf("calculateRoute").empty());
    EXPECT_TRUE(callsOf("fetchRoute").empty());
    EXPECT_TRUE(callsOf("fetchRouteShape").empty());
}

// The service answers the first fetch only when the gate opens, the second at once.
class ReplacedCallTest : public RoutingServiceTest {
protected:
    // The script picks its behaviour by the RouteID in field 0: "R-1" waits at the gate and gets
    // route 1, while other ids get route 2 at once. The hold is limited to five seconds, so a test
    // that fails before opening the gate does not block the service for good.
    void SetUp() override
    {
        RoutingServiceTest::SetUp();
        connectClient();
        answerWith("fetchRoute", [this](const mapservice::GenericCall& call) {
            if (call.request()->fields.at(0).text == "R-1")
                gate.hold(std::chrono::seconds(5));
            return reply(routeNumbered(call.request()->fields.at(0).text == "R-1" ? 1 : 2));
        });
        makeService();
    }
    // Gives an empty text when there is no route or no id. That differs from the expected ids, so
    // a missing answer fails the comparison instead of being dereferenced.
    std::u16string routeIdOf(Request* r)
    {
        RouteAnswer* answer = dynamic_cast<RouteAnswer*>(r->result);
        String id;
        if (!answer || !answer->routeId(id))
            return u"";
        return id.c_str();
    }

    ThreadGate gate;
};

// Provokes the narrow moment in which the first call is already cancelled but the second is still
// being set up. An answer that is matched to whatever caller is current would then end the second
// request with route R-1.
TEST_F(ReplacedCallTest, TheAnswerOfTheCallBeforeNeverEndsTheNextCaller)
{
    Request* first = callerRequest();
    Request* second = callerRequest();
    // The first caller hears of its end while the next call is being made: the first call's answer comes then, and
    // is waited for until it reached the client (it ended the next caller, or the session found no call for it).
    OnEnd arrives([&] {
        gate.open();
        within5s([&] { return second->isProcessed() || logCount("corresp req not found") > 0; });
    });
    // Set before the fetch, so the end of the first request cannot be missed.
    first->setListener(&arrives, true);
    routing->fetchRoute(String(u"R-1"), first);
    // The first call has to be at the service before it is replaced, otherwise there would be no
    // late answer to test.
    waitCall("fetchRoute");
    // Making this call ends the first one, which runs the listener above: the gate opens and the
    // late answer arrives before this fetch goes on.
    routing->fetchRoute(String(u"R-2"), second);
    ASSERT_TRUE(second->waitProcessed(5000));
    // The listener is a local object, while the request lives on until the fixture's teardown, so
    // it is detached here.
    first->setListener(&arrives, false);
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, first->status);
    EXPECT_EQ(nullptr, first->result);
    EXPECT_EQ(ServiceRequestHandler::STATUS_ANSWERED, second->status);
    // The status alone would not tell the two answers apart, but the id shows that the second
    // caller got its own route.
    EXPECT_EQ(u"R-2", routeIdOf(second));
}

TEST_F(ReplacedCallTest, TheLateAnswerOfTheCallBeforeIsNotKept)
{
    Request* first = callerRequest();
    routing->fetchRoute(String(u"R-1"), first);
    waitCall("fetchRoute");
    Request* second = callerRequest();
    routing->fetchRoute(String(u"R-2"), second);
    // No wait is needed, because the second fetch ends the replaced request before it returns.
    ASSERT_TRUE(first->isProcessed());
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, first->status);
    // The first call's answer comes after the second call left (the service answers in order): kept on a call
    // nobody listens to any more, it would be lost, as the leak checker tells.
    gate.open();
    // As the answers come in order, the second one also shows that the late first answer has been
    // delivered by now.
    ASSERT_TRUE(second->waitProcessed(5000));
    EXPECT_EQ(u"R-2", routeIdOf(second));
}

} // namespace
