// test-labels: threads
// The proximity-search command on the pen panel against the scripted map service: the main panel hands out the
// commands, the least radius per kind, the usable places or "NO_POI_FOUND", a place kept as a bookmark and the
// bookmark file written, "NO_BM_DEFINED" for an empty store with the next search still working, a search cancelled
// from its box, and a place taken into the route or shown on the map.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mawt/Rectangle.h"
#include "mbase/ByteArrayInputStream.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mwt/ComboBox.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/MPenGC2ResultPanel.h"
#include "peloxmc/PSInputPanel.h"
#include "peloxmc/PSInputPanelBM.h"
#include "peloxmc/ProximityParams.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIBookmark.h"
#include "peloxmc/UIProximitySearch.h"
#include "peloxmc/UIRequestCommand.h"
#include "mutil/Request.h"
#include "mwt/Label.h"
#include "platform/os/Clock.h"
#include "support/TestClockDriver.h"
#include "support/ThreadGate.h"
#include "SearchPanelFixture.h"

namespace {

namespace ar = answerrecords;

ar::NearPlace place(double longitude, double latitude, const std::u16string& name)
{
    ar::NearPlace p;
    p.longitude = longitude;
    p.latitude = latitude;
    p.name = name;
    p.street = u"Falkenstrasse";
    p.city = u"Zurich";
    return p;
}

class UIProximitySearchTest : public SearchPanelFixture {
protected:
    UIProximitySearch* command()
    {
        return dynamic_cast<UIProximitySearch*>(pen()->getCommand(MMCPanel::COMMAND_PROXIMITY));
    }
    void answerWith(std::vector<ar::NearPlace> places)
    {
        service.onCall("PeloxLocationService", "findByPoints", [places](const mapservice::GenericCall&) {
            return servicecalltest::reply(ar::proximityResponse(places));
        });
    }
    // A search of kind confirmed with the soft key from the panel, its answer awaited.
    void search(int kind)
    {
        command()->startSearch(kind);
        show();
        press(PSInputPanel::KEY_SOFT_ENTER);
    }
    // A neighbourhood search started offline, as after a declined start: without a session, so that declining again
    // signs nobody in anew (a second sign-in would reopen the map over the fixture's painter).
    void searchOffline()
    {
        start("");
        answerWith({});
        mapPanel->sessionHolder->close();
        pen()->setOffline(true);
        search(PSInputPanel::KIND_NEIGHBOURHOOD);
    }
    // The command's state, read under the root panel's lock, which its steps hold on every thread.
    int state()
    {
        panel->lock();
        const int now = command()->getState();
        panel->unlock();
        return now;
    }
    bool reaches(int wanted)
    {
        return within5s([&] {
            pump();
            return state() == wanted;
        });
    }
    // The text of the message box on top, or a note that there is none.
    std::string topBox()
    {
        MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(pen()->getTopDlg());
        if (!box || !box->message || box->message->lineCount() == 0)
            return "<no box>";
        return narrow(box->message->lineAt(0));
    }
    // Taps the button of the box on top.
    void answerBox(const char16_t* button)
    {
        MWTComponent* box = pen()->getTopDlg();
        ASSERT_NE(nullptr, box);
        tap(box->findChild(String(button)));
    }
};

TEST_F(UIProximitySearchTest, ThePanelHandsOutOneBookmarkAndOneSearchCommand)
{
    start("");
    UICommand* bookmark = pen()->getCommand(MMCPanel::COMMAND_BOOKMARK);
    EXPECT_NE(nullptr, dynamic_cast<UIBookmark*>(bookmark));
    UICommand* proximity = pen()->getCommand(MMCPanel::COMMAND_PROXIMITY);
    EXPECT_NE(nullptr, dynamic_cast<UIProximitySearch*>(proximity));
    EXPECT_EQ(bookmark, pen()->getCommand(MMCPanel::COMMAND_BOOKMARK));
    EXPECT_EQ(proximity, pen()->getCommand(MMCPanel::COMMAND_PROXIMITY));
    EXPECT_EQ(proximity, pen()->getCurrentCommand());
}

// The radius the service reads, by kind, for a view whose own radius is a few kilometres.
struct RadiusRow {
    const char* name;
    int kind;
    int least;
};

class SearchRadiusTest : public UIProximitySearchTest, public ::testing::WithParamInterface<RadiusRow> {};

TEST_P(SearchRadiusTest, TheLeastRadiusOfTheKind)
{
    start("");
    pen()->store->insertSorted(new MMCBookmarks(String(u"Home"), 690, 2880, 0, 0, 0, 0));
    answerWith({});
    search(GetParam().kind);
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    const int radius = std::stoi(request->fields.at(3).text);
    if (GetParam().kind == PSInputPanel::KIND_MAP_WINDOW)
        EXPECT_GE(radius, GetParam().least);
    else
        EXPECT_EQ(GetParam().least, radius) << "the panel asked less";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SearchRadiusTest,
                         ::testing::Values(RadiusRow{"neighbourhood", PSInputPanel::KIND_NEIGHBOURHOOD, 20000},
                                           RadiusRow{"bookmark", PSInputPanel::KIND_BOOKMARK, 20000},
                                           RadiusRow{"map_window", PSInputPanel::KIND_MAP_WINDOW, 200000}),
                         [](const ::testing::TestParamInfo<RadiusRow>& info) { return info.param.name; });

// What an answer comes to: the result list for a usable place, else the box "NO_POI_FOUND".
struct AnswerRow {
    const char* name;
    std::vector<ar::NearPlace> places;
    bool listed;
};

class SearchAnswerTest : public UIProximitySearchTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(SearchAnswerTest, UsablePlacesAreListedElseNothingFound)
{
    start("");
    answerWith(GetParam().places);
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    if (GetParam().listed) {
        ASSERT_TRUE(reaches(UIProximitySearch::RESULTS));
        EXPECT_EQ(1u, pen()->calls.named("showProximityResults").size());
        return;
    }
    ASSERT_TRUE(reaches(UIProximitySearch::NOTHING_FOUND));
    EXPECT_TRUE(pen()->calls.named("showProximityResults").empty());
    EXPECT_EQ("Nothing found", topBox());
    answerBox(u"BTN_OK");
    EXPECT_EQ(UIProximitySearch::DONE, state());
    EXPECT_EQ("<no box>", topBox());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SearchAnswerTest,
    ::testing::Values(AnswerRow{"usable_among_others",
                                {place(0.0, 2880.0, u"Opera"), place(690.5, 2880.25, u"Opera"),
                                 place(690.0, 2880.0, u"Op")},
                                true},
                      AnswerRow{"longitude_zero", {place(0.0, 2880.0, u"Opera")}, false},
                      AnswerRow{"latitude_zero", {place(690.0, 0.0, u"Opera")}, false},
                      AnswerRow{"title_of_two", {place(690.0, 2880.0, u"Op")}, false},
                      AnswerRow{"empty", {}, false}),
    [](const ::testing::TestParamInfo<AnswerRow>& info) { return info.param.name; });

TEST_F(UIProximitySearchTest, AListedPlaceKeptAsBookmarkIsStoredAndWritten)
{
    start("");
    answerWith({place(690.5, 2880.25, u"Opera")});
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    ASSERT_TRUE(reaches(UIProximitySearch::RESULTS));
    String label;
    command()->getLabel(label, 0);
    EXPECT_EQ("Opera\nFalkenstrasse", narrow(label)) << "no detail text: the street";

    locked([&] { command()->handleEvent(UICommand::EVENT_POSITIVE, 0, nullptr); });
    EXPECT_EQ(UIProximitySearch::DONE, state());
    ASSERT_EQ(1, pen()->store->size());
    MMCBookmarks* kept = pen()->store->elementAt(0);
    EXPECT_EQ("Opera\nFalkenstrasse", narrow(kept->name));
    EXPECT_DOUBLE_EQ(690.5, kept->x);
    EXPECT_DOUBLE_EQ(2880.25, kept->y);
    EXPECT_EQ(0.0, kept->viewLeft);
    EXPECT_EQ(1.0, kept->viewBottom) << "shown at the place zoom";
    EXPECT_EQ(1, pen()->saves);

    // The file holds the store, for the user only.
    struct stat st{};
    ASSERT_EQ(0, stat((root.path() + "/user/Ostrel_bm.bm3").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    BookmarkManager reread;
    Exception* err = nullptr;
    reread.load(String(u"Ostrel_bm.bm3"), true, err);
    ASSERT_EQ(nullptr, err);
    ASSERT_EQ(1, reread.size());
    EXPECT_EQ("Opera\nFalkenstrasse", narrow(reread.elementAt(0)->name));
    EXPECT_DOUBLE_EQ(1.0, reread.elementAt(0)->viewBottom);
}

// What the result list reports with the selected place (row 0) after a search: Enter and the bookmark button keep the
// place as a bookmark; a new search and closing keep nothing. Each ends the list.
struct ListCodeRow {
    const char* name;
    int code;
    int value;
    bool kept;
};

class ListCodeTest : public UIProximitySearchTest, public ::testing::WithParamInterface<ListCodeRow> {};

TEST_P(ListCodeTest, KeepsTheSelectedPlaceOnlyWhenAsked)
{
    start("");
    answerWith({place(690.5, 2880.25, u"Opera")});
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    ASSERT_TRUE(reaches(UIProximitySearch::RESULTS));
    locked([&] { command()->handleEvent(GetParam().code, static_cast<MWORD>(GetParam().value), nullptr); });
    EXPECT_EQ(UIProximitySearch::DONE, state());
    ASSERT_EQ(GetParam().kept ? 1 : 0, pen()->store->size());
    if (GetParam().kept) {
        EXPECT_EQ("Opera\nFalkenstrasse", narrow(pen()->store->elementAt(0)->name));
        EXPECT_EQ(1, pen()->saves);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ListCodeTest,
    ::testing::Values(ListCodeRow{"enter", UICommand::EVENT_POSITIVE, 0, true},
                      ListCodeRow{"bookmark_button", MPenGC2ResultPanel::CODE_BOOKMARK, 0, true},
                      ListCodeRow{"search_again", MPenGC2ResultPanel::CODE_SEARCH_AGAIN, 0, false},
                      ListCodeRow{"close", UICommand::EVENT_NEGATIVE, -1, false}),
    [](const ::testing::TestParamInfo<ListCodeRow>& info) { return info.param.name; });

TEST_F(UIProximitySearchTest, AnEmptyStoreAnswersTheBookmarkSearchAndTheNextSearchWorks)
{
    start("");
    command()->startSearch(PSInputPanel::KIND_BOOKMARK);
    show();
    EXPECT_EQ(UIProximitySearch::NO_BOOKMARKS, state());
    EXPECT_EQ("No bookmarks", topBox());
    answerBox(u"BTN_OK");
    EXPECT_EQ(UIProximitySearch::DONE, state());

    answerWith({});
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    EXPECT_NE(nullptr, searchRecord());
}

// A search near a bookmark looks around the bookmark chosen in the panel, not around the middle of the map.
TEST_F(UIProximitySearchTest, ABookmarkSearchLooksAroundTheChosenBookmark)
{
    start("");
    pen()->store->insertSorted(new MMCBookmarks(String(u"Airport"), 650, 2850, 0, 0, 0, 0));
    pen()->store->insertSorted(new MMCBookmarks(String(u"Home"), 690, 2880, 0, 0, 0, 0));
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    const double centreX = mapPanel->maplet->map->xToWorld(view->centerX);
    delete view;
    ASSERT_GT(std::abs(centreX - 690.0), 5.0) << "the map's middle lies elsewhere";
    answerWith({});
    command()->startSearch(PSInputPanel::KIND_BOOKMARK);
    show();
    PSInputPanelBM* input = dynamic_cast<PSInputPanelBM*>(dialogOf(u"PSINPUT_BM"));
    ASSERT_NE(nullptr, input);
    ASSERT_NE(nullptr, input->bookmarkBox);
    panel->lock();
    input->bookmarkBox->select(1, false);
    panel->unlock();
    press(PSInputPanel::KEY_SOFT_ENTER);
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    // The centre goes in minutes of arc, as the bookmark keeps it.
    const vorlinkpeer::Value& point = request->fields.at(4).elements.at(0).fields.at(0);
    EXPECT_NEAR(690.0, std::stod(point.fields.at(0).text), 0.01);
    EXPECT_NEAR(2880.0, std::stod(point.fields.at(1).text), 0.01);
}

TEST_F(UIProximitySearchTest, ASearchCancelledFromItsBoxEndsAndALateAnswerIsDropped)
{
    start("");
    service.onCall("PeloxLocationService", "findByPoints", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    ASSERT_NE(nullptr, searchRecord());
    EXPECT_EQ(UIProximitySearch::SEARCHING, state());
    EXPECT_EQ("Searching", topBox());
    answerBox(u"BTN_CANCEL");
    EXPECT_EQ(UIProximitySearch::DONE, state());
    EXPECT_EQ("<no box>", topBox());
    EXPECT_EQ(nullptr, pen()->getServiceContext()->getResultList());
}

// The panel leaves its threads, as it does first when it goes, while a search waits for its answer: the commands the
// panel keeps go with that, so that the answer, coming while the panel's parts go, finds no command left to report
// to the panel.
TEST_F(UIProximitySearchTest, ThePanelsCommandsGoWhenItLeavesItsThreads)
{
    start("");
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    const ar::NearPlace opera = place(690.0, 2880.0, u"Opera");
    service.onCall("PeloxLocationService", "findByPoints", [gate, opera](const mapservice::GenericCall&) {
        std::unique_lock<std::mutex> held(gate->mutex);
        gate->opened.wait_for(held, std::chrono::seconds(5), [&] { return gate->open; });
        return servicecalltest::reply(ar::proximityResponse({opera}));
    });
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    ASSERT_NE(nullptr, searchRecord());
    ASSERT_EQ(UIProximitySearch::SEARCHING, state());
    ASSERT_GE(UIRequestCommand::liveCount(), 1);

    mapPanel->leaveThreads();
    EXPECT_EQ(0, UIRequestCommand::liveCount());
    {
        std::lock_guard<std::mutex> held(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
}

TEST_F(UIProximitySearchTest, APlaceBecomesRoutePointsAndCentresTheMap)
{
    start("");
    // A place inside the served map, a third of the way across its raster.
    VLKPMap* map = mapPanel->maplet->map;
    const int rasterX = map->rasterWidth / 3, rasterY = map->rasterHeight / 3;
    const double worldX = map->xToWorld(rasterX), worldY = map->yToWorld(rasterY);
    answerWith({place(worldX, worldY, u"Opera")});
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    ASSERT_TRUE(reaches(UIProximitySearch::RESULTS));
    UIProximitySearch* c = command();

    // No route yet: a via point has nothing to join.
    locked([&] { c->handleEvent(UIProximitySearch::CODE_VIA, 0, nullptr); });
    EXPECT_EQ(nullptr, pen()->getServiceContext()->getRouteParams());
    for (int code : {UIProximitySearch::CODE_START, UIProximitySearch::CODE_DESTINATION, UIProximitySearch::CODE_VIA})
        locked([&] { c->handleEvent(code, 0, nullptr); });
    RoutePlan* plan = static_cast<RoutePlan*>(pen()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan);
    ASSERT_NE(nullptr, plan->startPosition);
    ASSERT_NE(nullptr, plan->destPosition);
    ASSERT_EQ(1, plan->viaPoints.size());
    // Degrees, from the answer's minutes as the client read them.
    EXPECT_NEAR(worldX / 60.0, plan->startPosition->longitude, 1e-6);
    EXPECT_NEAR(worldY / 60.0, plan->destPosition->latitude, 1e-6);
    EXPECT_EQ("Opera\nFalkenstrasse", narrow(static_cast<NamedPosition*>(plan->viaPoints.elementAt(0))->text1));
    const std::vector<paneltest::PanelCall> marks = pen()->calls.named("setRoutePoint");
    ASSERT_EQ(4u, marks.size());
    EXPECT_EQ((std::vector<std::string>{"12", "10", "11", "12"}),
              (std::vector<std::string>{marks[0].args[0], marks[1].args[0], marks[2].args[0], marks[3].args[0]}));
    EXPECT_EQ("false", marks[1].args[3]) << "degrees";

    locked([&] { c->handleEvent(UIProximitySearch::CODE_CENTRE, 0, nullptr); });
    EXPECT_TRUE(within5s([&] {
        pump();
        MapTransform* view = canvas()->getMapView();
        const bool there = view && std::abs(view->centerX - rasterX) <= 1 && std::abs(view->centerY - rasterY) <= 1;
        delete view;
        return there;
    }));
}

// A map whose extent in the service's answer reaches the end of the int range, looked at on its east edge: the
// window search still goes out with at least its least radius.
TEST_F(UIProximitySearchTest, AWindowSearchOnTheEdgeOfAMapReachingTheIntEndAsksTheService)
{
    start("");
    Rectangle bounds(0, 0, INT_MAX, INT_MAX);
    canvas()->accessMapBounds(true, &bounds);
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    view->setCenter(INT_MAX - 1, INT_MAX - 1);
    Request* drawn = canvas()->setMapView(view, nullptr, new Request());
    ASSERT_NE(nullptr, drawn);
    drawn->waitProcessed(5000);
    drawn->release();
    answerWith({});
    search(PSInputPanel::KIND_MAP_WINDOW);
    const vorlinkpeer::Value* request = searchRecord();
    ASSERT_NE(nullptr, request);
    EXPECT_GE(std::stoi(request->fields.at(3).text), 200000);
}

TEST_F(UIProximitySearchTest, OfflineTheSearchConnectsFirstAndADeclinedConnectionEndsIt)
{
    searchOffline();
    EXPECT_EQ(UIProximitySearch::CONNECTING, state());
    EXPECT_EQ("Connect?", topBox());
    answerBox(u"BTN_NO");
    ASSERT_TRUE(reaches(UIProximitySearch::DONE));
    EXPECT_TRUE(callsOf("findByPoints").empty());
    EXPECT_EQ("<no box>", topBox());
}

// The panel goes while the connection a search started offline asks "Connect?": the connect command, which would
// have gone once answered, goes with the panel instead of being left with nothing to end it.
TEST_F(UIProximitySearchTest, APanelClosedWhileTheSearchsConnectionAsksLeavesNoCommandBehind)
{
    searchOffline();
    ASSERT_EQ("Connect?", topBox());
    pen()->fixtureClient = nullptr;
    PeloxClient::dispose(client);
    client = nullptr;
    closePanelOffTrigger();
    EXPECT_EQ(0, UIRequestCommand::liveCount());
}

// A data connection that is down and keeps the request of each attempt until the test answers it.
class WaitingConnection : public ConnectionCommand {
public:
    ~WaitingConnection() override
    {
        if (held)
            held->release();
    }
    int getConnectionState() override { return -2; }
    void start(Request* request, bool) override
    {
        request->addRef();
        held = request;
    }
    void stateChanged(int) override {}
    // The data connection comes up: the attempt asked for is answered.
    void answer()
    {
        if (held)
            held->setProcessed(STATE_CONNECTED, nullptr);
    }
    Request* held = nullptr;
};

// The panel goes while the connect command that a search started waits for the data connection, with no box open:
// the panel's leaving ends that command too, so that the connection, coming up afterwards, reports to nobody.
TEST_F(UIProximitySearchTest, APanelClosedWhileTheSearchsConnectionWaitsForTheDataConnectionLeavesNoCommandBehind)
{
    start("");
    WaitingConnection connection;
    pen()->setConnectionCommand(&connection);
    answerWith({});
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    ASSERT_TRUE(within5s([&] {
        pump();
        return connection.held != nullptr;
    }));
    ASSERT_EQ(UIProximitySearch::CONNECTING, state());
    ASSERT_EQ("<no box>", topBox());

    mapPanel->sessionHolder->close();
    pen()->fixtureClient = nullptr;
    PeloxClient::dispose(client);
    client = nullptr;
    closePanelOffTrigger();
    EXPECT_EQ(0, UIRequestCommand::liveCount());
    connection.answer();
}

TEST_F(UIProximitySearchTest, APanelClosedDuringASearchEndsItWithoutTellingTheCommand)
{
    start("");
    service.onCall("PeloxLocationService", "findByPoints", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    search(PSInputPanel::KIND_NEIGHBOURHOOD);
    ASSERT_NE(nullptr, searchRecord());
    ASSERT_EQ(UIProximitySearch::SEARCHING, state());
    // The panel deletes its commands while the search waits for its answer: ending the search must not step a
    // command that is going, on a panel that is going. The service has gone quiet, so that nothing else reaches
    // the panel meanwhile.
    peer->stopReading();
    pen()->fixtureClient = nullptr;
    delete check;
    check = nullptr;
    PeloxClient::dispose(client);
    client = nullptr;
    closePanelOffTrigger();
    EXPECT_EQ(nullptr, mapPanel);
}

// The search panel that holds one chosen thread when it next asks for the root skin panel, until the test's gate
// lets it go: a completion on that thread is then held inside its command. The root is read before the hold, so
// that the thread, once let go, touches nothing of a panel that went meanwhile.
class HoldingSearchPanel : public searchtest::SearchTestPanel {
public:
    explicit HoldingSearchPanel(ThreadGate& gate) : gate(gate) {}
    SkinRP* getRootPanel() override
    {
        SkinRP* root = SearchTestPanel::getRootPanel();
        if (std::this_thread::get_id() != heldThread.load())
            return root;
        heldThread = std::thread::id();
        ThreadGate& held = gate;
        held.hold(std::chrono::seconds(10));
        return root;
    }
    // The calling thread is held at its next request for the root skin panel.
    void holdThisThread() { heldThread = std::this_thread::get_id(); }

private:
    ThreadGate& gate;
    std::atomic<std::thread::id> heldThread{};
};

class UIProximitySearchLateDeletionTest : public UIProximitySearchTest {
protected:
    MapletPanel* makePanel() override { return new HoldingSearchPanel(gate); }

    ThreadGate gate;
};

// A search started offline has made its connect command and not started it yet when a completion of the search is
// held on another thread past the panel's bounded wait; the panel goes, ending the connect command with the others.
// Let go, the completion leaves the search to the UI thread, which deletes it after the panel: it must not end that
// connect command a second time.
TEST_F(UIProximitySearchLateDeletionTest, ASearchLetGoUnderAStuckCompletionLeavesItsEndedConnectionAlone)
{
    start("");
    answerWith({});
    mapPanel->sessionHolder->close();
    pen()->setOffline(true);
    command()->startSearch(PSInputPanel::KIND_NEIGHBOURHOOD);
    show();
    // Confirmed as the input confirms it; the step that starts the connection stays queued.
    command()->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(new ProximityParams), nullptr);
    ASSERT_EQ(UIProximitySearch::CONNECTING, state());
    const MUWORD key = command()->getKey();
    Request* owned = command()->getRequest();
    ASSERT_NE(nullptr, owned);
    owned->addRef();
    HoldingSearchPanel* held = static_cast<HoldingSearchPanel*>(mapPanel);
    std::thread completer([held, owned] {
        held->holdThisThread();
        owned->setProcessed(1, nullptr);
    });
    const bool arrived = gate.waitArrived();
    plat::TestClock::set(plat::wallClockMillis(), plat::tickMillis());
    {
        TestClockDriver clock(1000, 5);
        mapPanel->leaveThreads();
    }
    plat::TestClock::clear();
    const bool orphaned = UIRequestCommand::isLiveKey(key);
    pen()->fixtureClient = nullptr;
    PeloxClient::dispose(client);
    client = nullptr;
    closePanelOffTrigger();
    gate.open();
    completer.join();
    const bool gone = within5s([&] {
        pump();
        return !UIRequestCommand::isLiveKey(key);
    });
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(orphaned) << "the search went under its completion";
    EXPECT_TRUE(gone);
    EXPECT_EQ(0, UIRequestCommand::liveCount());
    owned->release();
}

} // namespace
