// test-labels: threads
// The route object: declared by the scripted map service, it fetches its route with its own request layout and
// reads the answer by position; the same answer read by the routing service's reader gives the same points; the
// object hands itself to the 3-D route control and is drawn in its colour. Its answer reading (segment texts,
// ranges, markup, flags, incomplete answers) on a map of its own.
#include "peloxmrc/PELOXRouteObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "MRCPanelFixture.h"
#include "ObjectTestSupport.h"
#include "mawt/Graphics.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/SessionHolder.h"
#include "mbase/Thread.h"
#include "mutil/Request.h"
#include "mwt/ClassFactory.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RouteCoordinates.h"
#include "pelox/RoutingService.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "support/BlockedThread.h"
#include "support/ScreenWindow.h"

namespace {

namespace ar = answerrecords;
using R = DeclarationRecord;

// One segment of a route: its text (field 6), its instruction and its points (world units).
struct Leg {
    std::u16string text;
    std::u16string instruction;
    std::vector<double> lons;
    std::vector<double> lats;
};

ar::Node coordinate(const std::u16string& name, double lon, double lat)
{
    return ar::record(name, {ar::doubleField(u"Longitude", lon), ar::doubleField(u"Latitude", lat)});
}

std::vector<ar::Node> segmentFields(const Leg& leg)
{
    std::vector<ar::Node> f;
    f.push_back(coordinate(u"Position", leg.lons.empty() ? 0 : leg.lons[0], leg.lats.empty() ? 0 : leg.lats[0]));
    f.push_back(ar::intField(u"Length", 100));
    f.push_back(ar::intField(u"Duration", 10));
    f.push_back(ar::record(u"Turn", {ar::intField(u"Kind", 0), ar::intField(u"Angle", 0)}));
    for (int i = 4; i <= 12; i++)
        f.push_back(ar::stringField(u"Text" + std::u16string(1, char16_t(u'a' + i)), i == 6 ? leg.text : u""));
    f.push_back(ar::recordArray(u"Instructions", {ar::stringField(u"Text", u"")},
                                {ar::record(u"", {ar::stringField(u"Text", leg.instruction)})}));
    f.push_back(ar::recordArray(u"Properties", {ar::stringField(u"key", u""), ar::stringField(u"value", u"")}, {}));
    f.push_back(ar::record(u"Coordinates", {ar::doubleArray(u"X", leg.lons), ar::doubleArray(u"Y", leg.lats)}));
    return f;
}

// A route laid out for both readers: by name ("Route", "RouteID", "Segments" in field 3, "Coordinates" in world
// units) and by position (start 0, destination 2, segments 3; a segment's text 6, instructions 13, points 15).
ar::Node bothReadersResponse(const std::u16string& id, const std::vector<Leg>& legs)
{
    std::vector<ar::Node> segments;
    for (const Leg& leg : legs)
        segments.push_back(ar::record(u"", segmentFields(leg)));
    const Leg& first = legs.front();
    const Leg& last = legs.back();
    return ar::record(u"response",
                      {ar::record(u"Route", {coordinate(u"Start", first.lons.front(), first.lats.front()),
                                             ar::stringField(u"RouteID", id),
                                             coordinate(u"Destination", last.lons.back(), last.lats.back()),
                                             ar::recordArray(u"Segments", segmentFields(first), segments)})});
}

// The service's answer to a route call: the legs under the route id the call asked for.
mapservice::Reply routeReply(const mapservice::GenericCall& call, const std::vector<Leg>& legs)
{
    mapservice::Reply reply;
    const vorlinkpeer::Value* id = call.request() ? call.request()->field("RouteID") : nullptr;
    std::u16string routeId;
    for (char c : id ? id->text : std::string())
        routeId += char16_t(c);
    reply.response = bothReadersResponse(routeId, legs);
    return reply;
}

// A route along latitude 3001.5 through the middle of the served map: 5 points, then 3.
std::vector<Leg> eastward()
{
    return {{u"first", u"Go [MB]east[/MB] on [MStreet]Main", {601.0, 601.1, 601.2, 601.3, 601.5}, {3001.5, 3001.5,
                                                                                                   3001.5, 3001.5,
                                                                                                   3001.5}},
            {u"second", u"Arrive", {601.5, 601.75, 602.0}, {3001.5, 3001.5, 3001.5}}};
}

// The 3-D route control of the skin: keeps what it is handed.
class RouteControl : public MWTComponent {
public:
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == -2) {
            std::lock_guard<std::mutex> held(mutex);
            handed.push_back(arg);
            return 1;
        }
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    std::vector<Object*> seen()
    {
        std::lock_guard<std::mutex> held(mutex);
        return handed;
    }
    std::mutex mutex;
    std::vector<Object*> handed;
};

class RouteControlFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.RouteControl") ? new RouteControl : nullptr;
    }
};

// Draws a line object's points in its stroke colour, 5 pixels wide, in the phase of other lines.
class RouteStroke : public MapObjectPainter {
public:
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override
    {
        MRCPolyline* line = dynamic_cast<MRCPolyline*>(object);
        if (level != MRCPolyline::PHASE_OTHER || !line)
            return;
        line->mgLock.lock();
        if (line->placed && line->visible && line->strokeColor && line->pointCount > 1) {
            std::vector<int> xs(line->pointCount), ys(line->pointCount);
            for (int i = 0; i < line->pointCount; i++)
                view->mapToScreen(line->xs[i], line->ys[i], 0, xs[i], ys[i]);
            graphics->setColor(*line->strokeColor);
            graphics->setStroke(5, line->strokeColor, 1);
            graphics->drawPolyline(xs.data(), ys.data(), line->pointCount);
            graphics->setStroke(1, nullptr, 1);
        }
        line->mgLock.unlock();
    }
    bool hitTest(VLKObject*, int, MapTransform*, int, int, int) override { return false; }
};

// Holds the service's answers to route fetches until the test lets them go, 5 s at the most.
struct FetchGate {
    void wait()
    {
        std::unique_lock<std::mutex> held(lock);
        opened.wait_for(held, std::chrono::seconds(5), [&] { return open; });
    }
    void letGo()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            open = true;
        }
        opened.notify_all();
    }
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

class RouteOnPanelTest : public MRCPanelFixture {
protected:
    void SetUp() override
    {
        MRCPanelFixture::SetUp();
        seconds = screenwindow::openIfAsked("OSTREL_ROUTE_SHOW", "Ostrel route");
    }
    void TearDown() override
    {
        MRCPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    // The panel with a 3-D route control in its skin, connected; the service answers both fetch layouts with the
    // route legs under the id asked for.
    void start(const std::vector<Leg>& legs, bool withControl = true)
    {
        extraFactory = &controls;
        openMrcPanel(withControl ? "C_M3DROUTE=test.widgets,RouteControl,#none,0,0,1\nR_M3DROUTE=0,0,1,1\n" : "");
        service.onCall("PeloxRouting", "fetchRoute",
                       [legs](const mapservice::GenericCall& call) { return routeReply(call, legs); });
        connectClient();
    }
    // From now on the service answers each fetch only once the test lets the returned gate go (or after 5 s at the
    // latest); the gate is shared with the script, which the service may still run after the test body.
    std::shared_ptr<FetchGate> holdFetches(const std::vector<Leg>& legs)
    {
        auto gate = std::make_shared<FetchGate>();
        service.onCall("PeloxRouting", "fetchRoute", [gate, legs](const mapservice::GenericCall& call) {
            gate->wait();
            return routeReply(call, legs);
        });
        return gate;
    }
    void push(const ar::Node& command) { ASSERT_TRUE(service.push(ar::mapCommand(13, u"MRC", command))); }
    void declare(const std::u16string& id, const std::u16string& routeId)
    {
        push(ar::record(u"DeclarePeloxRouteObject",
                        {ar::stringField(u"MapObjectID", id), ar::stringField(u"PeloxRouteID", routeId)}));
    }
    PELOXRouteObject* route(const char16_t* id)
    {
        MRCLocation* o = mrc()->findMapObject(String(id));
        return o && o->instanceof(OID_PELOXROUTEOBJECT) ? static_cast<PELOXRouteObject*>(o) : nullptr;
    }
    // Waits until the route object of that id shows a route of n points.
    bool routed(const char16_t* id, int n)
    {
        return within5s([&] {
            PELOXRouteObject* r = route(id);
            if (!r)
                return false;
            r->mgLock.lock();
            const bool done = r->placed && r->pointCount == n;
            r->mgLock.unlock();
            return done;
        });
    }
    std::vector<mapservice::GenericCall> fetches()
    {
        std::vector<mapservice::GenericCall> found;
        for (const auto& call : service.calls()) {
            if (call.service == "PeloxRouting" && call.method == "fetchRoute")
                found.push_back(call);
        }
        return found;
    }
    std::vector<Object*> handedToControl()
    {
        RouteControl* control = dynamic_cast<RouteControl*>(mapPanel->findChild(String(u"M3DROUTE")));
        return control ? control->seen() : std::vector<Object*>();
    }

    RouteControlFactory controls;
    RouteStroke stroke;
    int seconds = 0;
};

// The peer declares a route: the object fetches it with its own layout, reads it by position, and the routing
// service's reader, fetching with its layout, takes the same points.
TEST_F(RouteOnPanelTest, BothReadersTakeTheSameRoute)
{
    start(eastward());
    setParameter(u"language", u"de");
    declare(u"trip", u"R-7");
    ASSERT_TRUE(routed(u"trip", 8));
    ASSERT_EQ(1u, fetches().size());
    const mapservice::GenericCall own = fetches()[0];
    EXPECT_EQ("FetchRouteRequest", own.request()->name);
    ASSERT_EQ(4u, own.request()->fields.size());
    const char* names[] = {"RouteID", "IgnoreWaypoints", "DescriptionLanguage", "RoutingServiceID"};
    const char* values[] = {"R-7", "0", "de", "pelox/routing"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(names[i], own.request()->fields[i].name);
        EXPECT_EQ(values[i], own.request()->fields[i].text);
    }

    RoutingService routing(client, mapPanel->sessionHolder);
    Request* answered = new Request();
    routing.fetchRoute(String(u"R-7"), answered);
    ASSERT_TRUE(answered->waitProcessed(5000));
    RouteAnswer* answer = dynamic_cast<RouteAnswer*>(answered->result);
    ASSERT_NE(nullptr, answer);
    ASSERT_EQ(2u, fetches().size());
    EXPECT_EQ("RequestProperties", fetches()[1].request()->fields.at(1).name);
    RouteCoordinates* points = answer->getCoordinates();
    points->build(mrc()->openMap());
    PELOXRouteObject* trip = route(u"trip");
    trip->mgLock.lock();
    ASSERT_EQ(points->count(), trip->pointCount);
    for (int i = 0; i < trip->pointCount; i++) {
        EXPECT_EQ(points->x(i), trip->xs[i]) << i;
        EXPECT_EQ(points->y(i), trip->ys[i]) << i;
    }
    EXPECT_EQ(1000, trip->xs[0]);
    EXPECT_EQ(2596, trip->ys[0]);
    EXPECT_EQ(2000, trip->xs[7]);
    EXPECT_EQ((std::vector<int>{0, 5, 5, 8}), std::vector<int>(trip->segmentRanges, trip->segmentRanges + 4));
    EXPECT_EQ("Go east on Main", mrctest::utf8(trip->segmentDescriptions[0]));
    EXPECT_EQ("first", mrctest::utf8(trip->segmentTexts[0]));
    EXPECT_EQ("second", mrctest::utf8(trip->segmentTexts2[1]));
    ASSERT_NE(nullptr, trip->destinationFlag);
    EXPECT_EQ(2000, trip->destinationFlag->x);
    trip->mgLock.unlock();
    delete answer;
    answered->result = nullptr;
    answered->release();

    // The trigger hands the route to the 3-D route control.
    EXPECT_TRUE(handedToControl().empty());
    fire(mrc());
    EXPECT_EQ((std::vector<Object*>{trip}), handedToControl());
    fire(mrc());
    EXPECT_EQ(1u, handedToControl().size());
}

// Declared without a route id the object fetches nothing and stays unplaced. Declared again (an update naming the
// same route) the object keeps its route and fetches nothing; another route id fetches that route.
TEST_F(RouteOnPanelTest, TheSameRouteIdFetchesNothing)
{
    start(eastward());
    push(ar::record(u"DeclarePeloxRouteObject", {ar::stringField(u"MapObjectID", u"bare")}));
    declare(u"trip", u"R-7");
    ASSERT_TRUE(routed(u"trip", 8));
    push(ar::record(u"UpdatePeloxLocation",
                    {ar::stringArray(u"MapObjectID", {u"trip"}), ar::stringField(u"PeloxRouteID", u"R-7")}));
    push(ar::record(u"UpdatePeloxLocation",
                    {ar::stringArray(u"MapObjectID", {u"trip"}), ar::stringField(u"PeloxRouteID", u"R-8")}));
    ASSERT_TRUE(within5s([&] { return fetches().size() == 2; }));
    EXPECT_EQ("R-8", fetches()[1].request()->fields.at(0).text);
    ASSERT_TRUE(routed(u"trip", 8));
    EXPECT_EQ(2u, fetches().size());
    PELOXRouteObject* bare = route(u"bare");
    ASSERT_NE(nullptr, bare);
    bare->mgLock.lock();
    EXPECT_FALSE(bare->placed);
    bare->mgLock.unlock();
}

// Without a 3-D route control in the skin the route is still shown; the hand-over is logged.
TEST_F(RouteOnPanelTest, WithoutTheControlTheRouteStays)
{
    start(eastward(), false);
    declare(u"trip", u"R-7");
    ASSERT_TRUE(routed(u"trip", 8));
    fire(mrc());
    EXPECT_TRUE(logged("M3DROUTE could not be created"));
    EXPECT_NE(nullptr, route(u"trip"));
}

// A route object removed while its fetch is unanswered leaves the request: the session's later end of it reaches
// no freed object.
TEST_F(RouteOnPanelTest, ARemovedObjectLeavesItsFetch)
{
    start(eastward());
    service.onCall("PeloxRouting", "fetchRoute", [](const mapservice::GenericCall&) {
        mapservice::Reply reply;
        reply.kind = mapservice::Reply::SILENT;
        return reply;
    });
    declare(u"trip", u"R-7");
    ASSERT_TRUE(within5s([&] { return fetches().size() == 1; }));
    push(ar::record(u"RemoveMapObject", {ar::stringArray(u"MapObjectIDs", {u"trip"})}));
    ASSERT_TRUE(within5s([&] { return mrc()->getObjectCount() == 0; }));
    // Closing the session ends every request it holds.
    mapPanel->sessionHolder->close();
}

// A route object removed while its fetch is answered: the removal has stopped listening to the fetch and waits for
// the session holder's lock when the answer comes, so the object no longer takes it. The answer record is freed all
// the same.
TEST_F(RouteOnPanelTest, AnAnswerThatComesWhileTheObjectIsRemovedIsFreed)
{
    start(eastward());
    std::shared_ptr<FetchGate> gate = holdFetches(eastward());
    declare(u"trip", u"R-7");
    ASSERT_TRUE(within5s([&] { return fetches().size() == 1; }));
    PELOXRouteObject* trip = route(u"trip");
    ASSERT_NE(nullptr, trip);
    trip->mgLock.lock();
    Request* fetch = trip->pendingRequest;
    if (fetch)
        fetch->addRef();
    trip->mgLock.unlock();
    ASSERT_NE(nullptr, fetch);
    ASSERT_TRUE(settleCanvas());
    SessionHolder* holder = mapPanel->sessionHolder;
    holder->lock.lock();
    std::atomic<uint32_t> tid{0};
    std::thread remover([&] {
        tid = Thread::currentThreadID();
        const MCHAR* ids[] = {u"trip"};
        mrc()->removeMapObjects(ids, 1);
    });
    const bool waiting = within5s([&] { return tid.load() != 0 && blockedOnALock(tid.load()); });
    gate->letGo();
    const bool answered = fetch->waitProcessed(5000);
    holder->lock.unlock();
    remover.join();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(answered);
    EXPECT_EQ(0, mrc()->getObjectCount());
    EXPECT_EQ(nullptr, fetch->result) << "the answer record was left on the fetch of the removed object";
    fetch->release();
}

// The route is drawn in its colour: blue by default, at the route's middle (the centre of the view that frames
// it), and not beside it.
TEST_F(RouteOnPanelTest, TheRouteIsDrawnInItsColour)
{
    start(eastward());
    declare(u"trip", u"R-7");
    ASSERT_TRUE(routed(u"trip", 8));
    PELOXRouteObject* trip = route(u"trip");
    trip->mgLock.lock();
    trip->canvasPainter = &stroke;
    ASSERT_NE(nullptr, trip->strokeColor);
    EXPECT_EQ(0xFF0000FFu, trip->strokeColor->value);
    trip->mgLock.unlock();
    push(ar::record(u"ControlMapObject", {ar::stringField(u"command", u"ENABLE"),
                                          ar::stringArray(u"MapObjectIDs", {u"trip"})}));
    // The connection skipped the first view adjustment.
    const ar::Node frame = ar::record(u"SetMapView", {ar::stringArray(u"MapObjectIDs", {u"trip"})});
    push(frame);
    push(frame);
    ASSERT_TRUE(within5s([&] {
        const Point c = centreNow();
        return std::abs(c.x - 1500) <= 2 && std::abs(c.y - 2596) <= 2;
    }));
    const int middleX = mapPanel->canvasRect.x + canvas()->width / 2;
    const int middleY = mapPanel->canvasRect.y + canvas()->height / 2;
    const uint32_t ground = canvas()->background.value & 0xFFFFFF;
    EXPECT_TRUE(within5s([&] {
        settleCanvas();
        show();
        return colourAt(middleX, middleY) == 0x0000FFu;
    })) << "the route's middle";
    EXPECT_EQ(ground, colourAt(middleX, middleY - 20)) << "above the route";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_ROUTE_PNG", root.file("route.png")));
    if (seconds > 0)
        screenwindow::runFor(toolkit, seconds);
}

// The route id cleared while its fetch is unanswered: the late answer is dropped and the object shows no route.
TEST_F(RouteOnPanelTest, AClearedRouteIdDropsTheLateAnswer)
{
    start(eastward());
    std::shared_ptr<FetchGate> gate = holdFetches(eastward());
    declare(u"trip", u"R-7");
    ASSERT_TRUE(within5s([&] { return fetches().size() == 1; }));
    push(ar::record(u"UpdatePeloxLocation",
                    {ar::stringArray(u"MapObjectID", {u"trip"}), ar::stringField(u"PeloxRouteID", u"")}));
    ASSERT_TRUE(within5s([&] {
        PELOXRouteObject* r = route(u"trip");
        if (!r)
            return false;
        r->mgLock.lock();
        const bool cleared = r->routeId.length() == 0;
        r->mgLock.unlock();
        return cleared;
    }));
    gate->letGo();
    // Answers come in order: once a later route is shown, the first answer has been handled.
    declare(u"other", u"R-9");
    ASSERT_TRUE(routed(u"other", 8));
    PELOXRouteObject* trip = route(u"trip");
    trip->mgLock.lock();
    EXPECT_FALSE(trip->placed);
    EXPECT_EQ(nullptr, trip->route);
    EXPECT_EQ(0, trip->pointCount);
    trip->mgLock.unlock();
    fire(mrc());
    EXPECT_EQ((std::vector<Object*>{route(u"other")}), handedToControl());
}

// New routes arrive on the session's thread while the canvas's render thread paints the object: each answer
// rebuilds the points under the object's lock.
TEST_F(RouteOnPanelTest, AnswersArriveWhileTheRouteIsPainted)
{
    start(eastward());
    declare(u"trip", u"R-0");
    ASSERT_TRUE(routed(u"trip", 8));
    PELOXRouteObject* trip = route(u"trip");
    trip->mgLock.lock();
    trip->canvasPainter = &stroke;
    trip->mgLock.unlock();
    push(ar::record(u"ControlMapObject", {ar::stringField(u"command", u"ENABLE"),
                                          ar::stringArray(u"MapObjectIDs", {u"trip"})}));
    std::atomic<bool> done{false};
    std::thread painter([&] {
        while (!done.load()) {
            Request* frame = new Request();
            canvas()->repaint(frame);
            frame->waitProcessed(5000);
            frame->release();
        }
    });
    bool fetched = true;
    for (int i = 1; i <= 20 && fetched; i++) {
        const std::u16string id = u"R-" + std::u16string(1, char16_t(u'a' + i));
        fetched = service.push(ar::mapCommand(13, u"MRC",
                                              ar::record(u"UpdatePeloxLocation",
                                                         {ar::stringArray(u"MapObjectID", {u"trip"}),
                                                          ar::stringField(u"PeloxRouteID", id)}))) &&
                  within5s([&] { return fetches().size() == size_t(i) + 1; });
    }
    const bool shown = fetched && routed(u"trip", 8);
    done = true;
    painter.join();
    EXPECT_TRUE(fetched);
    EXPECT_TRUE(shown);
}

class RouteAnswerReadingTest : public mrctest::ObjectTest {
protected:
    void SetUp() override
    {
        mrctest::ObjectTest::SetUp();
        object.reset(new PELOXRouteObject(nullptr, nullptr, String(u"r")));
        object->readDeclaration(R().str(u"MapObjectID", u"r").i32(u"IgnoreDescription", 1).build(), false);
        object->computeMapCoordinates(map);
    }
    void TearDown() override
    {
        object.reset();
        mrctest::ObjectTest::TearDown();
    }
    static R segment(const MCHAR* text, const std::vector<std::u16string>& instructions, std::vector<double> lons,
                     std::vector<double> lats)
    {
        R s;
        s.coordinate(u"Position", 0, 0).i32(u"Length", 1).i32(u"Duration", 1).rec(u"Turn", R().i32(u"K", 0).i32(u"A", 0));
        for (int i = 4; i <= 12; i++)
            s.str(u"T", i == 6 ? text : u"");
        std::vector<R> steps;
        for (const auto& instruction : instructions)
            steps.push_back(R().str(u"Text", instruction.c_str()));
        s.recs(u"Instructions", steps).recs(u"Properties", {});
        return s.rec(u"Coordinates", R().doubles(u"X", lons).doubles(u"Y", lats));
    }
    // An answer: six texts, then "response" around the route (start, id, destination, segments).
    static MGeneric* answer(const std::vector<R>& segments)
    {
        R route = R().coordinate(u"Start", 601, 3001).str(u"RouteID", u"R").coordinate(u"Destination", 602, 3002);
        route.recs(u"Segments", segments);
        R a;
        for (int i = 0; i < 6; i++)
            a.str(u"w", u"");
        return a.rec(u"response", R().rec(u"Route", route)).build();
    }

    std::unique_ptr<PELOXRouteObject> object;
};

// Two segments of 5 and 3 points: points 0 to 7 in order, ranges (0, 5) and (5, 8), texts and descriptions; a
// segment whose arrays differ takes the shorter; one without instructions has empty texts and no point count.
TEST_F(RouteAnswerReadingTest, SegmentsGiveTextsRangesAndPoints)
{
    ASSERT_TRUE(object->takeAnswer(answer({segment(u"a", {u"one"}, {601, 601.1, 601.2, 601.3, 601.4}, {3001, 3001, 3001, 3001, 3001}),
                                           segment(u"b", {u"two", u"later"}, {601.5, 601.6, 601.7}, {3001, 3001, 3001}),
                                           segment(u"c", {}, {601.8, 601.9, 602.0}, {3001, 3001})})));
    EXPECT_TRUE(object->placed);
    ASSERT_EQ(3, object->segmentCount);
    ASSERT_EQ(10, object->pointCount);
    EXPECT_EQ((std::vector<int>{0, 5, 5, 8, 8, 10}),
              std::vector<int>(object->segmentRanges, object->segmentRanges + 6));
    EXPECT_EQ((std::vector<int>{5, 3, 0}), std::vector<int>(object->segmentPointCounts, object->segmentPointCounts + 3));
    EXPECT_EQ("two", mrctest::utf8(object->segmentDescriptions[1]));
    EXPECT_EQ("b", mrctest::utf8(object->segmentTexts[1]));
    EXPECT_EQ("", mrctest::utf8(object->segmentTexts[2]));
    EXPECT_EQ(MRCLocation::mapX(map, 601.0), object->xs[0]);
    EXPECT_EQ(MRCLocation::mapX(map, 601.5), object->xs[5]);
    EXPECT_EQ(MRCLocation::mapX(map, 601.9), object->xs[9]);
    ASSERT_NE(nullptr, object->startFlag);
    EXPECT_TRUE(object->startFlag->placed);
    EXPECT_EQ("rsegmentStartFlag", mrctest::utf8(object->startFlag->objectId));
    EXPECT_EQ(MRCLocation::mapX(map, 602.0), object->destinationFlag->x);
}

// Markup in a description: "[M" tags go first, then "[/M" tags, each up to the next "]"; an opening without a "]"
// after it stays and ends the removal.
TEST(RouteMarkupTest, TagsAreCutOut)
{
    struct Row {
        const char16_t* text;
        const char* stripped;
    };
    const Row rows[] = {
        {u"Turn [MB]left[/MB] now", "Turn left now"},
        {u"[MStreet]Main[/MStreet] and [MStreet]Side[/MStreet]", "Main and Side"},
        {u"Keep [Mleft", "Keep [Mleft"},
        {u"Keep [Mx]left [/M", "Keep left [/M"},
        {u"plain [b] text", "plain [b] text"},
        {u"[M]", ""},
        {u"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.stripped, mrctest::utf8(PELOXRouteObject::stripMarkup(String(row.text)))) << row.stripped;
}

// Answers that hold no route: the incomplete one is logged; neither changes the object.
TEST_F(RouteAnswerReadingTest, AnswersWithoutARouteAreRefused)
{
    R six;
    for (int i = 0; i < 6; i++)
        six.str(u"w", u"");
    EXPECT_FALSE(object->takeAnswer(six.build()));
    EXPECT_TRUE(logged("incomplete route response detected in PELOXRouteObject. Response length is 6"));
    R notRecord = six;
    notRecord.str(u"response", u"none");
    EXPECT_FALSE(object->takeAnswer(notRecord.build()));
    EXPECT_FALSE(object->placed);
    EXPECT_EQ(nullptr, object->routeAnswer);
}

// A route without segments is placed with an empty line, and said so.
TEST_F(RouteAnswerReadingTest, ARouteWithoutSegmentsIsPlacedEmpty)
{
    ASSERT_TRUE(object->takeAnswer(answer({})));
    EXPECT_TRUE(logged("Answer from WebService: segmentsSize==0"));
    EXPECT_TRUE(object->placed);
    EXPECT_EQ(0, object->pointCount);
    EXPECT_EQ(0, object->segmentCount);
}

// The declaration: blue (opaque) without a colour, a declared colour kept; "IgnoreDescription" 0 suppresses the
// texts, which otherwise give the selected segment's description.
TEST_F(RouteAnswerReadingTest, ColourAndDescriptions)
{
    EXPECT_EQ(0xFF0000FFu, object->strokeColor->value);
    ASSERT_TRUE(object->takeAnswer(answer({segment(u"a", {u"[MB]Start[/MB]"}, {601, 602}, {3001, 3001})})));
    object->selectedSegment = 0;
    String text;
    object->getObjectInfo(1, object.get(), text);
    EXPECT_EQ("0: Start", mrctest::utf8(text));
    String kind;
    object->getObjectInfo(0, object.get(), kind);
    EXPECT_EQ("MRCObjectGroup", mrctest::utf8(kind));

    PELOXRouteObject red(nullptr, nullptr, String(u"red"));
    red.readDeclaration(R().str(u"MapObjectID", u"red").color(u"Color", 255, 0, 0, 255).i32(u"IgnoreDescription", 0)
                            .build(),
                        false);
    EXPECT_EQ(0xFFFF0000u, red.strokeColor->value);
    red.selectedSegment = 0;
    String none;
    red.getObjectInfo(1, &red, none);
    EXPECT_EQ("", mrctest::utf8(none));
}

} // namespace
