// test-labels: threads
// The address search headless against the scripted map service: the panel hands out its search command, the user
// taps the search, types into the free-text input and confirms; the command sends "searchFree" with the result
// language and the preferred country; the answer becomes the rows of the result list, whose symbols show once
// every icon has arrived; the keys and buttons of the list act on the chosen place.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mbase/Mutex.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MMCSymbolLoader.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ResultList.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "peloxmc/SearchParams.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIProximitySearch.h"
#include "GeoPanelFixture.h"

namespace {

namespace ar = answerrecords;
using namespace servicecalltest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

// A search target: the skin events it receives.
class Target : public MWTComponent {
public:
    int handleSkinEvent(int id, MWTComponent*, int, int, bool, Object* arg, Event*) override
    {
        seen.emplace_back(id, arg != nullptr);
        return 1;
    }
    std::vector<std::pair<int, bool>> seen;
};

// A place at raster point (x, y) of the service's map, with its symbol.
struct Spot {
    int x;
    int y;
    const char16_t* name;
    const char16_t* symbol;
};

class GeocodingSearchTest : public GeoPanelFixture {
protected:
    // The structured search's input opened, "main" typed as the city and "soho" as the district, and sent; its
    // panel in structured.
    void searchMainInSoho(MPenGC2InputPanel*& structured)
    {
        panel->lock();
        command()->openQualifiedInput(false);
        panel->unlock();
        structured = dynamic_cast<MPenGC2InputPanel*>(dialog(u"GC2QINPUT"));
        ASSERT_NE(nullptr, structured);
        tap(child(structured, u"INP_CITY"));
        type("main");
        tap(child(structured, u"INP_DISTRICT"));
        type("soho");
        pressKey(KEY_ENTER);
    }
    // World position (arc minutes) of a raster point, as the service describes its map.
    double longitudeOf(int x) { return service.originX + x * service.scaleX; }
    double latitudeOf(int y) { return service.originY + (service.rasterHeight - y) * service.scaleY; }
    ar::Place place(const Spot& s)
    {
        ar::Place p;
        p.longitude = longitudeOf(s.x);
        p.latitude = latitudeOf(s.y);
        p.properties = {{u"name", s.name}, {u"city", u"Springs"}};
        if (s.symbol)
            p.attributes = {{u"SYMBOL_ID", s.symbol}};
        return p;
    }
    // The service answers every search with places; a place of longitude 0.0 is added after them when asked (in
    // front of them with unplacedFirst).
    void answerWith(const std::vector<Spot>& spots, bool unplaced = false, bool unplacedFirst = false)
    {
        std::vector<ar::Place> places;
        for (const Spot& s : spots)
            places.push_back(place(s));
        if (unplaced) {
            ar::Place p = place({100, 100, u"Nowhere", u"4"});
            p.longitude = 0.0;
            places.insert(unplacedFirst ? places.begin() : places.end(), p);
        }
        const ar::Node answer = ar::geocodingResponse(places);
        service.onCall("PeloxMapSearch", "searchFree", [answer](const mapservice::GenericCall&) {
            return reply(answer);
        });
    }
    MPenGC2InputPanel* input() { return dynamic_cast<MPenGC2InputPanel*>(dialog(u"GC2INPUT")); }
    MPenGC2ResultPanel* results() { return dynamic_cast<MPenGC2ResultPanel*>(dialog(u"GC2RESULT")); }
    UIGeomatching* command() { return static_cast<UIGeomatching*>(geo()->getCommand(MMCPanel::COMMAND_GEOCODING)); }
    // Waits (pumping) until cond holds; it is read under the tree lock, which the search's steps hold.
    template <class F> bool pumpUntil(F cond)
    {
        return within5s([&] {
            pump();
            panel->lock();
            const bool met = cond();
            panel->unlock();
            return met;
        });
    }
    // The list filled: it is armed last.
    bool listFilled() { return results() && results()->getTable()->getRowCount() > 0 && results()->getTable()->isArmed(); }
    // Waits until the canvas's view is centred on the map point.
    bool centredOn(const Point& p)
    {
        return within5s([&] {
            pump();
            return viewCentre() == p;
        });
    }
    // Tap on the search, "op" typed and confirmed: the list shows the answer.
    void searchOp()
    {
        tap(child(mapPanel, u"BTN_FIND"));
        ASSERT_NE(nullptr, input());
        type("op");
        pressKey(KEY_ENTER);
        ASSERT_TRUE(pumpUntil([&] { return listFilled(); }));
    }
    // A tap on row of the table, in its text column.
    void tapRow(MLocationTable* table, int row)
    {
        int x = geotest::RESULT_ICON_WIDTH + 20, y = row * geotest::RESULT_ROW_HEIGHT + geotest::RESULT_ROW_HEIGHT / 2;
        for (MWTComponent* p = table; p && p != mapPanel; p = p->parent) {
            x += p->bounds.x;
            y += p->bounds.y;
        }
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
    }
    Point viewCentre()
    {
        MapTransform* view = canvas()->getMapView();
        Point c(view->centerX, view->centerY);
        delete view;
        return c;
    }

    const std::vector<Spot> twoSpots{{1000, 1200, u"Opera", u"3"}, {3000, 2500, u"Oval", u"12"}};
};

TEST_F(GeocodingSearchTest, ThePanelHandsOutOneSearchCommand)
{
    openSearchPanel();
    UICommand* first = geo()->getCommand(MMCPanel::COMMAND_GEOCODING);
    ASSERT_NE(nullptr, dynamic_cast<UIGeomatching*>(first));
    EXPECT_EQ(first, geo()->getCommand(MMCPanel::COMMAND_GEOCODING)) << "kept for the panel's lifetime";
    EXPECT_EQ(first, geo()->getCurrentCommand());
}

TEST_F(GeocodingSearchTest, TheRoadOfOneRequest)
{
    root.write("device.ini", "locale=fr_FR\n");
    openSearchPanel();
    app->setLanguage(String(u"de"));
    answerWith(twoSpots, true);

    tap(child(mapPanel, u"BTN_FIND"));
    ASSERT_NE(nullptr, input());
    ASSERT_TRUE(input()->isVisible());
    type("o");
    EXPECT_TRUE(input()->searchButton->isDisabled()) << "one character";
    pressKey(KEY_ENTER);
    EXPECT_TRUE(input()->isVisible()) << "Enter does nothing while the button is disabled";
    type("p");
    EXPECT_FALSE(input()->searchButton->isDisabled()) << "the second character";
    pressKey(KEY_ENTER);

    const mapservice::GenericCall call = waitCall("searchFree");
    ASSERT_NE(nullptr, call.request());
    EXPECT_EQ("op", call.request()->fields.at(2).text);
    EXPECT_EQ((Pairs{{"reslang", "de"}, {"ctry", "za"}, {"prefcountry", "fr"}}), pairs(call.request()->fields.at(3)));

    ASSERT_TRUE(pumpUntil([&] { return listFilled(); }));
    EXPECT_EQ(1u, geo()->calls.named("showAddressResults").size()) << "through the panel's result display";
    EXPECT_EQ(command(), results()->ui);
    EXPECT_NE(static_cast<MWTComponent*>(results()), geo()->getTopDlg()) << "in the result area, over no dialog";
    MLocationTable* table = results()->getTable();
    EXPECT_EQ(2, table->getRowCount()) << "the place at longitude 0.0 has no row";
    EXPECT_EQ(0, table->getSelected());
    EXPECT_TRUE(table->isArmed());
    EXPECT_TRUE(table->isVisible()) << "shown at once, the icons loading";
    ASSERT_NE(nullptr, table->iconAt(0));
    EXPECT_EQ(3, table->iconAt(0)->symbol);
    EXPECT_EQ(12, table->iconAt(1)->symbol);
    // The symbols arrive in the background and show together.
    ASSERT_TRUE(pumpUntil([&] { return !table->isWaitingForIcons(); }));
    EXPECT_NE(nullptr, table->iconAt(0)->image);
    EXPECT_NE(nullptr, table->iconAt(1)->image);

    // Enter in the armed table activates its row, the map centred on it, and goes on to the list's panel, which
    // takes the chosen place.
    pressKey(KEY_ENTER);
    Maplet* maplet = mapPanel->maplet;
    EXPECT_TRUE(centredOn(Point(maplet->map->worldToX(longitudeOf(1000)), maplet->map->worldToY(latitudeOf(1200)))))
        << "centred on row 0";
    EXPECT_EQ(UIGeomatching::STATE_DONE, command()->getState());
    EXPECT_FALSE(results()->isVisible()) << "the list ends";
    ASSERT_EQ(1u, geo()->added.size()) << "a bookmark of the chosen place";
    EXPECT_EQ(u"Opera, Springs", std::u16string(geo()->added[0]->name.c_str()));
}

// A place without a row (longitude 0.0) ahead of the others: each row still stands for its own place, for the
// buttons and for the chosen bookmark.
TEST_F(GeocodingSearchTest, ARowAfterAnUnlistedPlaceStandsForItsOwnPlace)
{
    openSearchPanel();
    answerWith(twoSpots, true, true);
    geo()->getServiceContext()->setRouteParams(new RoutePlan);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    MLocationTable* table = results()->getTable();
    ASSERT_EQ(2, table->getRowCount());
    panel->lock();
    table->select(1, MLocationTable::MODE_SILENT, true);
    panel->unlock();
    tap(child(results(), u"BTN_DEST"));
    RoutePlan* plan = static_cast<RoutePlan*>(geo()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan->destPosition);
    EXPECT_EQ(u"Oval, Springs", std::u16string(plan->destPosition->text1.c_str()));
    EXPECT_DOUBLE_EQ(longitudeOf(3000) / 60.0, plan->destPosition->longitude);

    panel->lock();
    table->select(0, MLocationTable::MODE_SILENT, true);
    results()->requestFocus();
    panel->unlock();
    pressKey(KEY_ENTER);
    Maplet* maplet = mapPanel->maplet;
    EXPECT_TRUE(centredOn(Point(maplet->map->worldToX(longitudeOf(1000)), maplet->map->worldToY(latitudeOf(1200)))));
    ASSERT_EQ(1u, geo()->added.size());
    EXPECT_EQ(u"Opera, Springs", std::u16string(geo()->added[0]->name.c_str()));
}

struct ButtonRow {
    const char* name;
    const char16_t* button;
    int kind;
    bool start;
    bool destination;
    int vias;
};

class GeocodingButtonTest : public GeocodingSearchTest, public ::testing::WithParamInterface<ButtonRow> {};

TEST_P(GeocodingButtonTest, TakesTheSelectedPlaceForTheRoute)
{
    const ButtonRow& row = GetParam();
    openSearchPanel();
    answerWith(twoSpots);
    // A route begun, so that a via point has a plan to join.
    geo()->getServiceContext()->setRouteParams(new RoutePlan);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    MLocationTable* table = results()->getTable();
    panel->lock();
    table->select(1, MLocationTable::MODE_SILENT, true);
    panel->unlock();
    geo()->calls.clear();
    tap(child(results(), row.button));

    RoutePlan* plan = static_cast<RoutePlan*>(geo()->getServiceContext()->getRouteParams());
    EXPECT_EQ(row.start, plan->startPosition != nullptr);
    EXPECT_EQ(row.destination, plan->destPosition != nullptr);
    EXPECT_EQ(row.vias, plan->viaPoints.size());
    if (row.kind) {
        NamedPosition* taken = plan->startPosition ? plan->startPosition : plan->destPosition;
        if (!taken && plan->viaPoints.size() > 0)
            taken = static_cast<NamedPosition*>(plan->viaPoints.elementAt(0));
        ASSERT_NE(nullptr, taken);
        EXPECT_DOUBLE_EQ(longitudeOf(3000) / 60.0, taken->longitude) << "degrees";
        EXPECT_DOUBLE_EQ(latitudeOf(2500) / 60.0, taken->latitude);
        EXPECT_EQ(u"Oval, Springs", std::u16string(taken->text1.c_str()));
        const auto marks = geo()->calls.named("setRoutePoint");
        ASSERT_EQ(1u, marks.size());
        EXPECT_EQ(std::to_string(row.kind), marks[0].args[0]);
        EXPECT_EQ(std::to_string(mapPanel->maplet->map->worldToX(longitudeOf(3000))), marks[0].args[1]);
    } else {
        EXPECT_TRUE(geo()->calls.named("setRoutePoint").empty()) << "kind 13 marks no point";
    }
    EXPECT_TRUE(results()->isVisible()) << "the list stays";
}

INSTANTIATE_TEST_SUITE_P(Buttons, GeocodingButtonTest,
                         ::testing::Values(ButtonRow{"Start", u"BTN_START", 10, true, false, 0},
                                           ButtonRow{"Destination", u"BTN_DEST", 11, false, true, 0},
                                           ButtonRow{"Via", u"BTN_VIA", 12, false, false, 1},
                                           ButtonRow{"Bookmark", u"BTN_ADD", 0, false, false, 0}),
                         [](const ::testing::TestParamInfo<ButtonRow>& info) { return info.param.name; });

// A search for points of interest whose places are all unusable finds nothing: the address list still shown goes on
// standing for its own places, and its buttons take them for the route.
TEST_F(GeocodingSearchTest, AnUnusableNearbyAnswerLeavesTheShownListItsPlaces)
{
    openSearchPanel();
    answerWith(twoSpots);
    geo()->getServiceContext()->setRouteParams(new RoutePlan);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    ar::NearPlace shortName;
    shortName.longitude = longitudeOf(2000);
    shortName.latitude = latitudeOf(2000);
    shortName.name = u"Zu";
    const ar::Node nearby = ar::proximityResponse({shortName});
    service.onCall("PeloxLocationService", "findByPoints",
                   [nearby](const mapservice::GenericCall&) { return reply(nearby); });
    auto* search = dynamic_cast<UIProximitySearch*>(geo()->getCommand(MMCPanel::COMMAND_PROXIMITY));
    ASSERT_NE(nullptr, search);
    search->startSearch(PSInputPanel::KIND_NEIGHBOURHOOD);
    panel->lock();
    search->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(new ProximityParams), nullptr);
    panel->unlock();
    ASSERT_TRUE(pumpUntil([&] { return search->getState() == UIProximitySearch::NOTHING_FOUND; }));
    // The notice closed.
    panel->lock();
    search->handleEvent(UICommand::EVENT_NEGATIVE, 0, nullptr);
    panel->unlock();
    ASSERT_TRUE(results()->isVisible()) << "the address list stays";
    ASSERT_EQ(0, results()->getTable()->getSelected());

    tap(child(results(), u"BTN_START"));
    RoutePlan* plan = static_cast<RoutePlan*>(geo()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan->startPosition);
    EXPECT_EQ(u"Opera, Springs", std::u16string(plan->startPosition->text1.c_str()));
    EXPECT_DOUBLE_EQ(longitudeOf(1000) / 60.0, plan->startPosition->longitude);
}

// A command that records what the result list reports.
class ListRecorder : public UICommand {
public:
    ListRecorder() : UICommand(nullptr) {}
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        seen.emplace_back(code, static_cast<int>(value));
        return 1;
    }
    std::vector<std::pair<int, int>> seen;
};

TEST_F(GeocodingSearchTest, TheListReportsItsButtonsAndKeysToItsReceiver)
{
    openSearchPanel();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    ASSERT_TRUE(pumpUntil([&] { return results()->getTable()->isVisible(); }));
    ListRecorder recorder;
    results()->ui = &recorder;
    geo()->calls.clear();
    for (const char16_t* button :
         {u"BTN_START", u"BTN_DEST", u"BTN_VIA", u"BTN_ADD", u"BTN_CLOSE", u"BTN_SEARCH", u"BTN_CALC"})
        tap(child(results(), button));
    panel->lock();
    results()->getTable()->requestFocus();
    panel->unlock();
    pressKey(KEY_ESCAPE);
    EXPECT_EQ((std::vector<std::pair<int, int>>{
                  {110, 0}, {111, 0}, {112, 0}, {113, 0}, {5, -1}, {6, 0}, {5, -1}, {5, -1}}),
              recorder.seen);
    EXPECT_EQ(1u, geo()->calls.named("computeRoute").size()) << "the compute button asks for the route first";
    results()->ui = nullptr;
}

TEST_F(GeocodingSearchTest, ViaPointWithoutARouteIsDropped)
{
    openSearchPanel();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    geo()->calls.clear();
    tap(child(results(), u"BTN_VIA"));
    // Under ASan a position kept nowhere would be reported as a leak.
    EXPECT_EQ(nullptr, geo()->getServiceContext()->getRouteParams());
    ASSERT_EQ(1u, geo()->calls.named("setRoutePoint").size()) << "the mark still shows the place";
}

TEST_F(GeocodingSearchTest, ARepeatedTapOnTheSelectedRowCentresTheMap)
{
    openSearchPanel();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    MLocationTable* table = results()->getTable();
    geo()->calls.clear();
    // The row chosen silently in the armed table: a tap on it centres the map.
    panel->lock();
    table->select(1, MLocationTable::MODE_SILENT, true);
    table->arm();
    panel->unlock();
    tapRow(table, 1);
    Maplet* maplet = mapPanel->maplet;
    EXPECT_TRUE(centredOn(Point(maplet->map->worldToX(longitudeOf(3000)), maplet->map->worldToY(latitudeOf(2500)))));
    EXPECT_EQ(1u, geo()->calls.named("updatePendingView").size());
}

TEST_F(GeocodingSearchTest, TwoEmptyAnswersShowNothingFoundAndTellTheTarget)
{
    openSearchPanel();
    answerWith({});
    Target target;
    SearchParams* params = new SearchParams;
    params->searchText = u"nowhere";
    panel->lock();
    command()->searchFor(&target, params, false);
    panel->unlock();
    ASSERT_TRUE(pumpUntil([&] { return command()->getState() == UIGeomatching::STATE_NO_RESULTS; }));
    EXPECT_EQ(2u, callsOf("searchFree").size()) << "one repeated search";
    EXPECT_EQ(1u, geo()->calls.named("refreshCommandState").size());
    EXPECT_EQ(nullptr, results()) << "no list opened";
    ASSERT_NE(nullptr, dialog(u"MSGBOX"));
    // The notice closed: the target learns that nothing was found.
    tap(dialog(u"MSGBOX")->findChild(String(u"BTN_OK")));
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{UIGeomatching::EVENT_NOT_FOUND, false}}), target.seen);
}

TEST_F(GeocodingSearchTest, ASearchForATargetHandsItTheListWithoutOpeningOne)
{
    openSearchPanel();
    answerWith(twoSpots);
    Target target;
    SearchParams* params = new SearchParams;
    params->searchText = u"op";
    panel->lock();
    command()->searchFor(&target, params, false);
    panel->unlock();
    ASSERT_TRUE(pumpUntil([&] { return command()->getState() == UIGeomatching::STATE_DONE; }));
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{UIGeomatching::EVENT_FOUND, true}}), target.seen);
    EXPECT_EQ(nullptr, results());
    ASSERT_NE(nullptr, geo()->getServiceContext()->getResultList());
    EXPECT_EQ(2, geo()->getServiceContext()->getResultList()->count());
}

TEST_F(GeocodingSearchTest, DismissingTheWaitingBoxCancelsTheSearch)
{
    openSearchPanel();
    service.onCall("PeloxMapSearch", "searchFree", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    tap(child(mapPanel, u"BTN_FIND"));
    type("op");
    pressKey(KEY_ENTER);
    waitCall("searchFree");
    MWTComponent* box = dialog(u"MSGBOX");
    ASSERT_NE(nullptr, box) << "the waiting box";
    tap(box->findChild(String(u"BTN_CANCEL")));
    EXPECT_EQ(UIGeomatching::STATE_DONE, command()->getState());
    EXPECT_EQ(nullptr, dialog(u"MSGBOX"));
    EXPECT_EQ(nullptr, results());
}

TEST_F(GeocodingSearchTest, AStructuredSearchThatFindsNothingIsRepeatedWithItsPlacesSwapped)
{
    openSearchPanel();
    int asked = 0;
    const ar::Node none = ar::geocodingResponse({});
    const ar::Node found = ar::geocodingResponse({place(twoSpots[0])});
    service.onCall("PeloxMapSearch", "searchFree", [&asked, none, found](const mapservice::GenericCall&) {
        return reply(++asked == 1 ? none : found);
    });
    MPenGC2InputPanel* structured = nullptr;
    ASSERT_NO_FATAL_FAILURE(searchMainInSoho(structured));

    const Pairs first = pairs(waitCall("searchFree", 1).request()->fields.at(3));
    const Pairs second = pairs(waitCall("searchFree", 2).request()->fields.at(3));
    auto value = [](const Pairs& p, const std::string& key) {
        for (const auto& kv : p)
            if (kv.first == key)
                return kv.second;
        return std::string("(none)");
    };
    EXPECT_EQ("main", value(first, "street"));
    EXPECT_EQ("soho", value(first, "district"));
    EXPECT_EQ("soho", value(second, "city")) << "the second form swaps district and city";
    ASSERT_TRUE(pumpUntil([&] { return listFilled(); }));
    EXPECT_EQ(1, results()->getTable()->getRowCount());
}

// The repeated search of a structured search is dismissed: the next structured search starts afresh, with its places
// as given and, when it finds nothing, its own repeat.
TEST_F(GeocodingSearchTest, ASearchAfterADismissedRepeatStartsInTheFirstForm)
{
    openSearchPanel();
    int asked = 0;
    const ar::Node none = ar::geocodingResponse({});
    service.onCall("PeloxMapSearch", "searchFree", [&asked, none](const mapservice::GenericCall&) {
        mapservice::Reply silent;
        silent.kind = mapservice::Reply::SILENT;
        return ++asked == 2 ? silent : reply(none);
    });
    MPenGC2InputPanel* structured = nullptr;
    ASSERT_NO_FATAL_FAILURE(searchMainInSoho(structured));
    const Pairs first = pairs(waitCall("searchFree", 1).request()->fields.at(3));
    waitCall("searchFree", 2);
    MWTComponent* box = dialog(u"MSGBOX");
    ASSERT_NE(nullptr, box) << "the waiting box of the repeat";
    tap(box->findChild(String(u"BTN_CANCEL")));
    ASSERT_EQ(UIGeomatching::STATE_DONE, command()->getState());

    // The same places asked for again.
    panel->lock();
    command()->openQualifiedInput(false);
    panel->unlock();
    ASSERT_EQ(structured, dialog(u"GC2QINPUT"));
    pressKey(KEY_ENTER);
    const Pairs again = pairs(waitCall("searchFree", 3).request()->fields.at(3));
    EXPECT_EQ(first, again) << "the places as given, not swapped";
    ASSERT_TRUE(pumpUntil([&] { return command()->getState() == UIGeomatching::STATE_NO_RESULTS; }));
    EXPECT_EQ(4u, callsOf("searchFree").size()) << "the empty answer was repeated";
}

TEST_F(GeocodingSearchTest, OfflineTheConnectionComesFirst)
{
    openSearchPanel();
    answerWith(twoSpots);
    geo()->setOffline(true);
    tap(child(mapPanel, u"BTN_FIND"));
    type("op");
    pressKey(KEY_ENTER);
    EXPECT_EQ(UIGeomatching::STATE_CONNECTING, command()->getState());
    MWTComponent* box = dialog(u"MSGBOX");
    ASSERT_NE(nullptr, box) << "the connection's question";
    // Declined: the map stays offline and nothing is searched.
    tap(box->findChild(String(u"BTN_NO")));
    pump();
    EXPECT_NE(UIGeomatching::STATE_SEARCHING, command()->getState());
    EXPECT_TRUE(callsOf("searchFree").empty());
    EXPECT_EQ(nullptr, results());
}

// One icon that never comes: the list shows at once and keeps the keys, its icons waited for until the wait gives
// up, ten seconds on the clock after the filling; then they show, the one that never came drawn without it.
TEST_F(GeocodingSearchTest, AnIconThatNeverComesHoldsBackOnlyTheIconsUntilTheWaitGivesUp)
{
    openSearchPanel();
    // Strip 5 is not among the resources.
    answerWith({{1000, 1200, u"Opera", u"3"}, {3000, 2500, u"Nowhere", u"57"}});
    ASSERT_NO_FATAL_FAILURE(searchOp());
    MLocationTable* table = results()->getTable();
    EXPECT_EQ(2, table->getRowCount());
    EXPECT_TRUE(table->isVisible());
    EXPECT_TRUE(table->isWaitingForIcons());
    plat::TestClock::advance(MMCSymbolLoader::LIMIT - 1);
    pump();
    EXPECT_TRUE(table->isWaitingForIcons()) << "still waiting inside the limit";
    // The keys reach the list while it waits.
    pressKey(plat::KEY_DOWN);
    EXPECT_EQ(1, table->getSelected());
    plat::TestClock::advance(2);
    ASSERT_TRUE(pumpUntil([&] { return !table->isWaitingForIcons(); })) << "given up";
    EXPECT_EQ(2, table->getRowCount());
    EXPECT_FALSE(static_cast<MMCLocation*>(table->iconAt(1))->pending);
    EXPECT_EQ(nullptr, table->iconAt(1)->image) << "the icon never came";
}

TEST_F(GeocodingSearchTest, ShowingAnEntryCentresTheMapOnIt)
{
    openSearchPanel();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    panel->lock();
    command()->handleEvent(UIGeomatching::CODE_SHOW, 1, results());
    panel->unlock();
    Maplet* maplet = mapPanel->maplet;
    EXPECT_TRUE(centredOn(Point(maplet->map->worldToX(longitudeOf(3000)), maplet->map->worldToY(latitudeOf(2500)))));
    EXPECT_EQ(UIGeomatching::STATE_RESULTS, command()->getState()) << "the list stays";
}

TEST_F(GeocodingSearchTest, ARepeatedSearchSendsTheStoredParametersInTheSecondForm)
{
    openSearchPanel();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    panel->lock();
    command()->repeatSearch();
    panel->unlock();
    const mapservice::GenericCall again = waitCall("searchFree", 2);
    ASSERT_NE(nullptr, again.request());
    EXPECT_EQ("op", again.request()->fields.at(2).text);
    ASSERT_TRUE(pumpUntil([&] { return command()->getState() == UIGeomatching::STATE_RESULTS && listFilled(); }));
}

TEST_F(GeocodingSearchTest, AnUnusableAnswerLeavesTheListAsItWas)
{
    openSearchPanel();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    ResultList* list = geo()->getServiceContext()->getResultList();
    ASSERT_NE(nullptr, list);
    MLocationTable* table = results()->getTable();
    panel->lock();
    table->select(1, MLocationTable::MODE_SILENT, false);
    list->incrementCounter();
    results()->showResults(list);
    panel->unlock();
    EXPECT_EQ(2, table->getRowCount());
    EXPECT_EQ(1, table->getSelected()) << "nothing changed";
}

TEST_F(GeocodingSearchTest, LeftAndRightWithoutAResultAreaDoNothing)
{
    openSearchPanel();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    geo()->calls.clear();
    panel->lock();
    results()->getTable()->requestFocus();
    panel->unlock();
    pressKey(plat::KEY_LEFT);
    pressKey(plat::KEY_RIGHT);
    for (const std::string& name : geo()->calls.names())
        EXPECT_TRUE(name != "showMyLocations" && name != "showGeocodingResults" && name != "showRouteDescription")
            << name;
    EXPECT_EQ(UIGeomatching::STATE_RESULTS, command()->getState());
}

TEST_F(GeocodingSearchTest, PlacesWithoutSymbolsShowAtOnce)
{
    openSearchPanel();
    answerWith({{1000, 1200, u"Opera", nullptr}, {3000, 2500, u"Oval", nullptr}});
    ASSERT_NO_FATAL_FAILURE(searchOp());
    MLocationTable* table = results()->getTable();
    ASSERT_NE(nullptr, table->iconAt(0));
    EXPECT_EQ(-1, table->iconAt(0)->symbol);
    EXPECT_FALSE(table->isWaitingForIcons()) << "no icon to wait for";
}

// The location table with its icon wait in reach.
class WaitingTable : public MPenLocationTable {
public:
    MMCSymbolLoader& loader() { return iconLoader; }
};

class WaitingFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.endsWith(u".WaitingTable") ? new WaitingTable : nullptr;
    }
};

struct EmptyingRow {
    const char* name;
    // Refill from the same answer, else clear.
    bool refill;
};

// The search with the result list's table a WaitingTable.
class LoaderSearchTest : public GeocodingSearchTest {
protected:
    void TearDown() override
    {
        if (app)
            app->registerFactory(&waiting, false);
        GeocodingSearchTest::TearDown();
    }
    // The search panel open, its result list's table made as a WaitingTable.
    void openWaitingSearch()
    {
        root.write("app/skins/test/gc2result.prop",
                   std::string(geotest::RESULT_SKIN) + "C_LIST_RESULTS=test.geo,WaitingTable,#none,0,0,1\n");
        openSearchPanel();
        app->registerFactory(&waiting, true);
    }
    WaitingFactory waiting;
};

class IconWaitTest : public LoaderSearchTest, public ::testing::WithParamInterface<EmptyingRow> {};

// The list still waits for an icon that never comes when its rows go: the wait lets go of their icons first, and a
// new filling waits for its own icons only.
TEST_P(IconWaitTest, TheWaitForTheOldIconsEndsBeforeTheirRowsGo)
{
    openWaitingSearch();
    // Strip 5 is not among the resources.
    answerWith({{1000, 1200, u"Opera", u"3"}, {3000, 2500, u"Nowhere", u"57"}});
    ASSERT_NO_FATAL_FAILURE(searchOp());
    WaitingTable* table = dynamic_cast<WaitingTable*>(results()->getTable());
    ASSERT_NE(nullptr, table);
    ASSERT_TRUE(table->isWaitingForIcons()) << "the icon of strip 5 is still awaited";
    panel->lock();
    if (GetParam().refill)
        results()->showResults(geo()->getServiceContext()->getResultList());
    else
        results()->clearResults();
    // Every icon the wait holds is one of the rows the table holds now.
    const int held = table->loader().items.size();
    bool holdsOthers = false;
    for (int i = 0; i < held; ++i) {
        const Object* item = table->loader().items.elementAt(i);
        bool ours = false;
        for (int row = 0; row < table->getRowCount(); ++row)
            ours = ours || item == table->iconAt(row);
        holdsOthers = holdsOthers || !ours;
    }
    panel->unlock();
    EXPECT_FALSE(holdsOthers) << "the wait still held an icon of the rows that went";
    EXPECT_EQ(GetParam().refill ? 2 : 0, held);
    EXPECT_EQ(GetParam().refill, table->isWaitingForIcons());
    EXPECT_EQ(GetParam().refill ? 2 : 0, table->getRowCount());
}

INSTANTIATE_TEST_SUITE_P(Emptying, IconWaitTest,
                         ::testing::Values(EmptyingRow{"NewFilling", true}, EmptyingRow{"Clearing", false}),
                         [](const ::testing::TestParamInfo<EmptyingRow>& info) { return info.param.name; });

// A search answer of places, each at its position (arc minutes) with its symbol.
class SymbolPlaces : public ResultList {
public:
    struct Place {
        double longitude;
        double latitude;
        int symbol;
    };
    explicit SymbolPlaces(std::vector<Place> places) : places(std::move(places)) {}
    int count() const override { return static_cast<int>(places.size()); }
    double longitude(int i) const override { return places[static_cast<size_t>(i)].longitude; }
    double latitude(int i) const override { return places[static_cast<size_t>(i)].latitude; }
    String text1(int i) const override { return String(u"Place ") + i; }
    String text2(int) const override { return String(); }
    String text3(int) const override { return String(); }
    String text4(int) const override { return String(); }
    MMCLocation* describe(int i, String& text, String*, bool) override
    {
        text.append(text1(i));
        MMCLocation* item = new MMCLocation;
        item->symbol = static_cast<int16_t>(places[static_cast<size_t>(i)].symbol);
        return item;
    }

private:
    std::vector<Place> places;
};

// The icons of one filling have all arrived and its call-back is posted; before the UI thread runs it, the list is
// filled anew with a place whose icon never comes. The late call-back belongs to the old rows: the new list goes on
// waiting for its own icons.
TEST_F(LoaderSearchTest, TheCallBackOfAnEarlierFillingLeavesTheNewOneWaiting)
{
    openWaitingSearch();
    answerWith(twoSpots);
    ASSERT_NO_FATAL_FAILURE(searchOp());
    WaitingTable* table = dynamic_cast<WaitingTable*>(results()->getTable());
    ASSERT_NE(nullptr, table);
    // Strips 0 and 1 are at hand from now on; strip 5 is not among the resources.
    ASSERT_TRUE(pumpUntil([&] { return !table->isWaitingForIcons(); }));
    const double west = longitudeOf(1000), south = latitudeOf(1200), east = longitudeOf(3000),
                 north = latitudeOf(2500);
    SymbolPlaces arrived({{west, south, 3}, {east, north, 12}});
    SymbolPlaces awaited({{west, south, 3}, {east, north, 57}});

    // The tree lock holds the trigger's client lock: its thread runs no tick meanwhile, only the one below.
    panel->lock();
    results()->showResults(&arrived);
    table->loader().onTrigger();
    const bool posted = !table->loader().isWaiting();
    results()->showResults(&awaited);
    const bool waiting = table->isWaitingForIcons();
    pump();
    const bool stillWaiting = table->isWaitingForIcons();
    const bool pending = static_cast<MMCLocation*>(table->iconAt(1))->pending;
    panel->unlock();

    ASSERT_TRUE(posted) << "every icon of the first filling was at hand";
    ASSERT_TRUE(waiting) << "the second filling waits for the icon of strip 5";
    EXPECT_TRUE(stillWaiting) << "the first filling's call-back ended the second one's wait";
    EXPECT_TRUE(pending);
}

} // namespace
