// test-labels: threads
// The map rendering component on the map panel: commands pushed by the scripted map service reach it as skin event
// 13 and run; commands before the map wait and are replayed by its trigger; the interpreter's cases as a table.
#include "peloxmrc/MRC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "maplet/LayerAttributes.h"
#include "maplet/MultiPainter.h"
#include "pelox/PeloxClient.h"
#include "peloxmrc/MRCEventHandler.h"
#include "peloxmrc/MRCFactory.h"
#include "peloxmrc/MRCLabel.h"
#include "peloxmrc/MRCObjectGroup.h"
#include "peloxmrc/MRCPolyline.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/VLKNamedRecord.h"
#include "support/DeclarationRecord.h"
#include "support/MapletPanelFixture.h"

namespace {

using R = DeclarationRecord;
namespace ar = answerrecords;

// Records the answers to commands.
class AnswerRecorder : public MRCEventHandler {
public:
    // The callbacks up to viewChanged are empty because the tests look only at the answers to
    // commands.
    void objectPressed(const String&) override {}
    void objectReleased(const String&) override {}
    void objectEntered(const String&) override {}
    void objectExited(const String&) override {}
    void objectDragged(const String&) override {}
    void objectMoved(const String&) override {}
    void viewChanged(int, int, int, int, double, bool) override {}
    // Appends under the lock, so an answer given on another thread cannot collide with a test
    // reading the list through seen().
    void commandAnswered(int commandId, int code) override
    {
        std::lock_guard<std::mutex> held(mutex);
        answers.push_back({commandId, code});
    }
    // Returns a copy made under the lock, so the caller can compare it at leisure while further
    // answers may still come in.
    std::vector<std::pair<int, int>> seen()
    {
        std::lock_guard<std::mutex> held(mutex);
        return answers;
    }
    std::mutex mutex;
    // Pairs of command id and answer code in order of arrival. In these tests code 2 means the
    // command waits for the map and 0 that it has run.
    std::vector<std::pair<int, int>> answers;
};

// Notes when a client reports its map open (state 0).
class OpenedRecorder : public Listener {
public:
    // Only state 0 sets the flag and nothing clears it, so a state reported later does not undo
    // the "open" that a test waits for.
    int notification(ListenerSupport*, MWORD w1, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (w1 == 0)
            opened = true;
        return 0;
    }
    // Atomic because the test thread polls it while the client reports its states.
    std::atomic<bool> opened{false};
};

// An "MLC" envelope around commands (name, record), with a command id in field 4 when withId.
MGeneric* envelope(const std::vector<std::pair<std::u16string, R>>& commands, bool withId = false, int id = 0)
{
    // The three fixed fields come first and the commands follow them. An envelope with nothing
    // after these three runs no command, which one of the rows below checks.
    R r;
    r.i32(u"answerCode", 13).i32(u"empty", 0).str(u"componentName", u"MRC");
    // Each command is a record field named after the command. The order of the list becomes the
    // field order, and that is the order in which the commands run.
    for (const auto& c : commands)
        r.rec(c.first.c_str(), c.second);
    // An absent id and an id of 0 are different cases: without the field no answer is given, while
    // id 0 is answered once the command has run. The id goes after the last command, so it lands
    // in field 4, counted from zero, only when there is exactly one command.
    if (withId)
        r.i32(u"commandID", id);
    // The caller gets a bare pointer. The run helpers hand the record over with event 13 and do
    // not delete it; a test whose event is refused has to delete it itself.
    VLKNamedRecord* record = new VLKNamedRecord(String(u"MLC"), r.descriptor(), true);
    r.fill(record);
    return record;
}

// Locations start with symbol 3, so a row that updates the symbol to 9 can tell a changed object
// from an untouched one.
R location(const MCHAR* id, double lon, double lat)
{
    return R().str(u"MapObjectID", id).coordinate(u"Coordinate", lon, lat).i32(u"SymbolID", 3);
}

// Equal positions in the two lists make one point: (601, 3001), (602, 3001.5) and (603, 3002).
R polyline(const MCHAR* id)
{
    return R().str(u"MapObjectID", id).coordinates({601, 602, 603}, {3001, 3001.5, 3002}).color(u"Color", 255, 0, 0, 255);
}

R ids(const MCHAR* field, const std::vector<std::u16string>& values) { return R().strings(field, values); }

class MRCTest : public MapletPanelFixture {
protected:
    // Takes things down in the reverse of the order they were made: the client, which was given
    // the panel, then the panel, whose MRC came from the factory, then the factory, and the base
    // fixture last.
    void TearDown() override
    {
        PeloxClient::dispose(client);
        client = nullptr;
        closePanel();
        delete factory;
        factory = nullptr;
        MapletPanelFixture::TearDown();
    }
    // Returns void because ASSERT_NE leaves the function with a plain return. The handler is a
    // member of the fixture, so it outlives the panel that TearDown closes.
    void openMrcPanel()
    {
        // The skin text has to be extended before the application opens, and the factory must
        // exist before the panel opens, since the panel creates its "MRC" child from the C_MRC
        // line through it.
        extendSkin("C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=MRC\n");
        openApp();
        factory = new MRCFactory(app);
        openPanel();
        ASSERT_NE(nullptr, mrc());
        // From here on the trigger runs only when a test calls fire(), so a test can look at the
        // waiting commands before they are replayed.
        stepOnlyByHand(mrc());
        mrc()->setEventHandler(&handler, true);
    }
    // Looks the component up on each call. The cast gives null both when there is no such child
    // and when the child is of another type, so one null check covers both.
    MRC* mrc() { return dynamic_cast<MRC*>(mapPanel->findChild(String(u"MRC"))); }
    // Runs an envelope as the client thread does: under the widget-tree lock.
    void run(MGeneric* record)
    {
        mapPanel->skinRP->lock();
        mrc()->handleSkinEvent(13, mapPanel, 0, 0, false, record, nullptr);
        mapPanel->skinRP->unlock();
    }
    // Runs a single command without an id, so it leaves nothing in the handler's list.
    void run(const std::u16string& name, const R& command) { run(envelope({{name, command}})); }
    // False means hidden or not declared at all. A test that must tell the two apart also asks
    // findMapObject, as the one with the meshed groups does for m0.
    bool visible(const char16_t* id)
    {
        MRCLocation* o = mrc()->findMapObject(String(id));
        return o && o->visible;
    }
    // Searches everything logged so far. The command rows use a lambda of the same name instead,
    // which sees only what their own command added.
    bool logged(const std::string& text) { return logText().find(text) != std::string::npos; }

    MRCFactory* factory = nullptr;
    AnswerRecorder handler;
    PeloxClient* client = nullptr;
    OpenedRecorder states;
};

TEST_F(MRCTest, TheFactoryMakesTheComponentByItsPackageName)
{
    openApp();
    MRCFactory f(app);
    // Pairs of the full class name and the class id that instanceof must confirm on the object
    // made.
    const std::pair<const char16_t*, int> names[] = {{u"com.tarnwell.pelox.mrc.MRC", OID_MRC},
                                                     {u"com.tarnwell.pelox.mrc.TMDMAPANIMATION", OID_TMDMAPANIMATION}};
    for (const auto& name : names) {
        Object* made = f.createInstance(String(name.first));
        ASSERT_NE(nullptr, made);
        EXPECT_TRUE(made->instanceof(name.second));
        delete made;
    }
    // On a high-resolution screen the components take the wider lines and the high-resolution symbol strips.
    f.lineWidthFactor = 2.0;
    // Both settings are changed on the factory after its first objects were made; only components
    // created from now on are checked for them.
    f.highResSymbols = true;
    std::unique_ptr<Object> made(f.createInstance(String(u"com.tarnwell.pelox.mrc.MRC")));
    MRC* high = dynamic_cast<MRC*>(made.get());
    ASSERT_NE(nullptr, high);
    EXPECT_EQ(2.0, high->lineWidthFactor);
    EXPECT_EQ(u"res.high/symPelox_", std::u16string(high->symbolPrefix.c_str()));
    EXPECT_EQ(u"res.high/symHsPelox_", std::u16string(high->hotSpotPrefix.c_str()));
    // Two ways to be refused: a known class name under another package, and the right package with
    // an unknown class. Both give null.
    EXPECT_EQ(nullptr, f.createInstance(String(u"com.other.MRC")));
    EXPECT_EQ(nullptr, f.createInstance(String(u"com.tarnwell.pelox.mrc.Other")));
    // The exits run in the reverse order of the inits. Nothing is checked here beyond the four
    // calls returning.
    mrcFactoryModuleInit();
    mrcModuleInit();
    mrcModuleExit();
    mrcFactoryModuleExit();
}

// The service pushes status-13 records; the client's thread hands them to the panel's "MRC", which runs them.
TEST_F(MRCTest, CommandsPushedByTheServiceRunOnTheComponent)
{
    // This test never calls fire(), so it sets the panel up itself: openMrcPanel would switch the
    // component to stepping by hand.
    extendSkin("C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=MRC\n");
    openApp();
    setParameter(u"persistenceDuration", u"0");
    factory = new MRCFactory(app);
    openPanel();
    ASSERT_NE(nullptr, mrc());
    startService();
    client = new PeloxClient(mapPanel, String(u"http://127.0.0.1/services/webservices1.5"), nullptr);
    client->setListener(&states, true);
    Request* connected = new Request();
    client->connect(String(u"M-1"), String(u"S-1"), String(u"SM-1"), String(u"app-9"), nullptr, connected);
    // Nothing is pushed until the client has reported its map open.
    ASSERT_TRUE(within5s([&] { return states.opened.load(); }));
    ar::Node declare = ar::record(u"DeclarePeloxLocation",
                                  {ar::stringField(u"MapObjectID", u"p1"),
                                   ar::record(u"Coordinate", {ar::doubleField(u"Longitude", 601.0),
                                                              ar::doubleField(u"Latitude", 3001.0)}),
                                   ar::intField(u"SymbolID", 4)});
    // The first push is repeated until the service accepts it. The later ones are expected to
    // succeed at once, because by then the client has received one.
    ASSERT_TRUE(within5s([&] { return service.push(ar::mapCommand(13, u"MRC", declare)); }));
    // The command runs on the client's thread, so the test waits for its effect instead of
    // checking straight after the push.
    ASSERT_TRUE(within5s([&] { return mrc()->getObjectCount() == 1; }));
    MRCLocation* p1 = mrc()->findMapObject(String(u"p1"));
    ASSERT_NE(nullptr, p1);
    EXPECT_EQ(4, p1->symbolId);
    EXPECT_TRUE(p1->placed);
    ar::Node remove = ar::record(u"RemoveMapObject", {ar::stringArray(u"MapObjectIDs", {u"p1"})});
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"MRC", remove)));
    ASSERT_TRUE(within5s([&] { return mrc()->getObjectCount() == 0; }));
    // The test gave the client only the panel and never passed it to the component, so the
    // component must have found it by itself.
    EXPECT_EQ(client, mrc()->getClient());

    // SetHomeView keeps the box as the client's home extent in map units.
    ar::Node corner1 = ar::record(u"", {ar::doubleField(u"Longitude", 601.0), ar::doubleField(u"Latitude", 3001.0)});
    ar::Node corner2 = ar::record(u"", {ar::doubleField(u"Longitude", 602.0), ar::doubleField(u"Latitude", 3002.0)});
    ar::Node home = ar::record(u"SetHomeView", {ar::recordArray(u"Coordinates", corner1.fields, {corner1, corner2})});
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"MRC", home)));
    // A declaration after it says when it has run (the extent is read on this thread afterwards).
    ASSERT_TRUE(service.push(ar::mapCommand(13, u"MRC", declare)));
    // The count was 0 after the removal, so reaching 1 again proves that the second declaration
    // has run, and with it the home view pushed before it.
    ASSERT_TRUE(within5s([&] { return mrc()->getObjectCount() == 1; }));
    Rectangle* extent = client->getMapExtent();
    ASSERT_NE(nullptr, extent);
    // The served map puts (601, 3001) at raster (1000, 3096) and (602, 3002) at (2000, 2096).
    // Raster y grows downwards, so the top left corner comes from the higher latitude: x 1000, y
    // 2096, and both sides are 1000 long.
    EXPECT_EQ(1000, extent->x);
    EXPECT_EQ(2096, extent->y);
    EXPECT_EQ(1000, extent->width);
    EXPECT_EQ(1000, extent->height);
    // A request still open at the end is closed with -1 before the test gives up its reference.
    if (!connected->isProcessed())
        connected->setProcessed(-1, nullptr);
    connected->release();
}

// Before the map is open a command waits (answer 2); the trigger replays it once the map is there (answer 0).
TEST_F(MRCTest, CommandsBeforeTheMapWaitAndTheTriggerReplaysThem)
{
    openMrcPanel();
    run(envelope({{u"DeclarePeloxLocation", location(u"early", 601, 3001)}}, true, 77));
    run(envelope({{u"DeclarePeloxLocation", location(u"zero", 602, 3001)}}, true, 0));
    EXPECT_EQ(2, mrc()->getPendingCount());
    // Only id 77 is told that it waits. The command with id 0 waits as well, as the count of 2
    // shows, but gets no answer yet.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{77, 2}}), handler.seen());
    // Firing without a map must leave the queue as it is. The full list of answers at the end
    // shows that it gave no second "waiting" answer either.
    fire(mrc());
    EXPECT_EQ(2, mrc()->getPendingCount());

    showBlankMap();
    fire(mrc());
    EXPECT_EQ(0, mrc()->getPendingCount());
    EXPECT_EQ(2, mrc()->getObjectCount());
    // Both commands are answered with 0 in the order they came. This is the first answer for id 0.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{77, 2}, {77, 0}, {0, 0}}), handler.seen());
}

// A command that comes once the map is open, before the trigger has replayed the ones that waited for it, waits
// behind them: the object declared early is removed, not declared after its removal.
TEST_F(MRCTest, ACommandComingBeforeTheReplayWaitsBehindTheEarlierOnes)
{
    openMrcPanel();
    run(envelope({{u"DeclarePeloxLocation", location(u"early", 601, 3001)}}, true, 77));
    showBlankMap();
    // The map is already open here, yet the removal gets answer 2, because an older command is
    // still in the queue.
    run(envelope({{u"RemoveMapObject", ids(u"MapObjectIDs", {u"early"})}}, true, 78));
    EXPECT_EQ(2, mrc()->getPendingCount());
    fire(mrc());
    EXPECT_EQ(0, mrc()->getPendingCount());
    // Had the removal run at once, it would have found nothing, and the replay would then have
    // declared "early" and left a count of 1.
    EXPECT_EQ(0, mrc()->getObjectCount());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{77, 2}, {78, 2}, {77, 0}, {78, 0}}), handler.seen());
}

// One row of the interpreter's cases: commands run on an open map with objects a, b (points), line (a polyline)
// and group g (of a and b) declared, then the check.
struct CommandRow {
    // Also becomes the name of the test, so it must be unique among the rows and consist of
    // letters and digits.
    const char* name;
    // The run function is passed in because MRCTest::run is protected and the rows are built in a
    // free function that cannot reach it.
    std::function<void(MRCTest&, std::function<void(MGeneric*)>)> act;
    // Gets only the log text and the answers that came after the four objects were declared, so
    // the setup cannot satisfy or spoil a check.
    std::function<void(MRC*, const std::string& log, const std::vector<std::pair<int, int>>& answers)> check;
};

class MRCCommandTest : public MRCTest, public ::testing::WithParamInterface<CommandRow> {};

using Run = std::function<void(MGeneric*)>;

MRCLocation* object(MRC* m, const char16_t* id) { return m->findMapObject(String(id)); }

std::vector<CommandRow> commandRows()
{
    // Builds the act of a row that runs one command without an id. It copies the name and the
    // record, because the row is run long after commandRows has returned.
    auto one = [](const std::u16string& name, const R& command) {
        return [name, command](MRCTest&, Run run) { run(envelope({{name, command}})); };
    };
    auto logged = [](const std::string& log, const char* text) { return log.find(text) != std::string::npos; };
    return {
        {"ThreeFieldsDoNothingAndAnswerNothing",
         [](MRCTest&, Run run) { run(envelope({})); },
         [](MRC* m, const std::string&, const auto& answers) {
             // Four is the starting count in every row: a, b, line and g.
             EXPECT_EQ(4, m->getObjectCount());
             EXPECT_TRUE(answers.empty());
         }},
        {"CommandIdZeroIsAnsweredAfterwards",
         [](MRCTest&, Run run) { run(envelope({{u"DeclarePeloxLocation", location(u"c", 601, 3001)}}, true, 0)); },
         [](MRC* m, const std::string&, const auto& answers) {
             // Exactly one answer is expected. With the map open and nothing queued, no "waiting"
             // answer comes before it.
             EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}}), answers);
         }},
        {"NamesAreCaseSensitive", one(u"setmapview", R().strings(u"MapObjectIDs", {u"a"})),
         [logged](MRC* m, const std::string& log, const auto&) {
             EXPECT_TRUE(logged(log, "setmapview, unknown command (including MGeneric), ni"));
             EXPECT_EQ(MRC::STATE_SKIPPED, m->getCommandState());
         }},
        {"ADeclareWithAnIdInUseReplacesTheObject", one(u"DeclarePeloxLocation", location(u"a", 603.5, 3002.5)),
         [](MRC* m, const std::string&, const auto&) {
             // The count stays at 4 because the new object takes the place of the old one under
             // the same id, and the longitude moves from 601 to 603.5.
             EXPECT_EQ(4, m->getObjectCount());
             EXPECT_EQ(603.5, object(m, u"a")->longitude);
         }},
        {"ShowWithTwoIdsHidesEveryOtherObjectAndShowsGroupMembers",
         one(u"ControlMapObject", R().str(u"command", u"show").strings(u"MapObjectIDs", {u"g", u"line"})),
         [](MRC* m, const std::string&, const auto&) {
             // Listing g and line reaches all four objects, a and b through the group. The control
             // word is accepted in lower case, unlike command names. That an unlisted object goes
             // dark shows in the row with the updated group, where line is hidden.
             for (const char16_t* id : {u"a", u"b", u"g", u"line"})
                 EXPECT_TRUE(object(m, id)->visible) << "shown";
         }},
        {"HideHidesExactlyTheListed",
         one(u"ControlMapObject", R().str(u"command", u"HIDE").strings(u"MapObjectIDs", {u"a"})),
         [](MRC* m, const std::string&, const auto&) {
             EXPECT_FALSE(object(m, u"a")->visible);
             EXPECT_TRUE(object(m, u"b")->visible);
             EXPECT_TRUE(object(m, u"line")->visible);
         }},
        {"RemovingAGroupRemovesItAloneAndHidesItsMembers", one(u"RemoveMapObject", ids(u"MapObjectIDs", {u"g"})),
         [](MRC* m, const std::string&, const auto&) {
             // Three remain: a, b and line. The members stay declared and can be shown again; they
             // are only no longer visible.
             EXPECT_EQ(3, m->getObjectCount());
             EXPECT_EQ(nullptr, object(m, u"g"));
             EXPECT_FALSE(object(m, u"a")->visible);
         }},
        {"AnUpdatedGroupStillShowsItsMembers",
         [](MRCTest&, Run run) {
             // The update changes one field of the group. The SHOW after it proves that the member
             // list was kept, since a and b become visible only through g.
             run(envelope({{u"UpdatePeloxLocation", R().strings(u"MapObjectID", {u"g"}).i32(u"MaxMPP", 5000)}}));
             run(envelope({{u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"g"})}}));
         },
         [](MRC* m, const std::string&, const auto&) {
             EXPECT_EQ(5000.0, object(m, u"g")->maxMPP);
             for (const char16_t* id : {u"a", u"b", u"g"})
                 EXPECT_TRUE(object(m, id)->visible) << "shown";
             EXPECT_FALSE(object(m, u"line")->visible);
         }},
        {"RemoveWithAnotherTypeIsLogged", one(u"RemoveMapObject", R().str(u"MapObjectIDs", u"a")),
         [logged](MRC* m, const std::string& log, const auto&) {
             // MapObjectIDs is a plain string here instead of an array of strings. The command is
             // dropped as a whole, so even the valid id "a" is not removed.
             EXPECT_TRUE(logged(log, "unexpected type in RemoveMapObject MG"));
             EXPECT_EQ(4, m->getObjectCount());
         }},
        {"UpdatesOfUnknownIdsAreLoggedAndKnownOnesChange",
         one(u"UpdatePeloxLocation", R().strings(u"MapObjectID", {u"nobody", u"a", u"b"}).i32(u"SymbolID", 9)),
         [logged](MRC* m, const std::string& log, const auto&) {
             // The unknown id stands first on purpose: a and b after it must still change from
             // symbol 3 to 9, so one bad id does not end the loop.
             EXPECT_TRUE(logged(log, "nobody cannot be updated since it is not declared"));
             EXPECT_EQ(9, object(m, u"a")->symbolId);
             EXPECT_EQ(9, object(m, u"b")->symbolId);
         }},
        {"SetMapViewWithUnknownIdsOnlyIsLogged", one(u"SetMapView", R().strings(u"MapObjectIDs", {u"x", u"y"})),
         [logged](MRC*, const std::string& log, const auto&) {
             EXPECT_TRUE(logged(log, "SetMapView without coordinates not possible"));
         }},
        {"RemovingAPolylineRuleKeepsTheListLength",
         one(u"ModifyPeloxLocation",
             R().str(u"CommandName", u"ModifyPaintRules")
                 .str(u"MapObjectID", u"line")
                 .rec(u"Command", R().i32(u"Index", 0).str(u"Control", u"REMOVE").rec(u"StrokePaintRule", R()))),
         [](MRC* m, const std::string&, const auto&) {
             MRCPolyline* line = static_cast<MRCPolyline*>(object(m, u"line"));
             // Removing empties slot 0 but keeps it in the list, so rules behind it would keep
             // their indexes for later commands.
             ASSERT_EQ(1, line->strokeRules.size());
             EXPECT_EQ(nullptr, line->strokeRules.elementAt(0));
         }},
        {"AddingBeyondTheEndGrowsTheList",
         one(u"ModifyPeloxLocation",
             R().str(u"CommandName", u"ModifyPaintRules")
                 .str(u"MapObjectID", u"line")
                 .rec(u"Command", R().i32(u"Index", 3).str(u"Control", u"ADD").rec(u"StrokePaintRule",
                      R::lineRule(u"roads", 1000, {R::strokeDetail(0, 7, R::color(0, 0, 255, 255), 0)})))),
         [](MRC* m, const std::string&, const auto&) {
             MRCPolyline* line = static_cast<MRCPolyline*>(object(m, u"line"));
             // The line starts with one rule at index 0. Adding at index 3 makes the length 4 and
             // leaves null slots in between, so code that walks the rules must expect nulls.
             ASSERT_EQ(4, line->strokeRules.size());
             EXPECT_EQ(nullptr, line->strokeRules.elementAt(2));
             EXPECT_EQ(7, line->getStrokeWidth(3, 10));
         }},
        {"RuleIndexesOutsideTheSlotsAreRefused",
         [](MRCTest&, Run run) {
             // One index below the range, one just too high and one huge. Growing the list up to
             // the last, as the row above does for 3, would take more than a billion slots.
             for (int index : {-1, 64, 1 << 30})
                 run(envelope({{u"ModifyPeloxLocation",
                                R().str(u"CommandName", u"ModifyPaintRules")
                                    .str(u"MapObjectID", u"a")
                                    .rec(u"Command", R().i32(u"Index", index).str(u"Control", u"ADD").rec(u"PaintRule",
                                         R().i32(u"MinMPP", 0).i32(u"SymbolID", 2)))}}));
         },
         [logged](MRC* m, const std::string& log, const auto&) {
             EXPECT_TRUE(logged(log, "Paint rule index -1 refused for mapObjectID: a"));
             EXPECT_TRUE(logged(log, "Paint rule index 64 refused for mapObjectID: a"));
             // A refused index must not grow the list either, so it stays empty.
             EXPECT_EQ(0, object(m, u"a")->paintRules.size());
         }},
        {"AnotherCommandNameIsLogged",
         one(u"ModifyPeloxLocation", R().str(u"CommandName", u"Other").str(u"MapObjectID", u"a").rec(u"Command", R())),
         [logged](MRC*, const std::string& log, const auto&) {
             EXPECT_TRUE(logged(log, "Other is not a recognized command for ModifyPeloxLocation"));
         }},
        {"TwoCommandsRunInFieldOrder",
         [](MRCTest&, Run run) {
             // In the opposite order the removal would find no "n", the declaration would then add
             // it, and the count would be 5.
             run(envelope({{u"DeclarePeloxLocation", location(u"n", 601, 3001)},
                           {u"RemoveMapObject", ids(u"MapObjectIDs", {u"n"})}}));
         },
         [](MRC* m, const std::string&, const auto&) { EXPECT_EQ(4, m->getObjectCount()); }},
    };
}

TEST_P(MRCCommandTest, Row)
{
    openMrcPanel();
    showBlankMap();
    // The objects every row starts from. They are declared in a single envelope, with the group
    // after its two members.
    run(envelope({{u"DeclarePeloxLocation", location(u"a", 601, 3001)},
                  {u"DeclarePeloxLocation", location(u"b", 602, 3002)},
                  {u"DeclarePeloxPolyline",
                   polyline(u"line").recs(u"StrokePaintRules",
                                          {R::lineRule(u"roads", 1000, {R::strokeDetail(0, 3, R::color(1, 2, 3, 255), 0)})})},
                  {u"DeclareMapObjectGroup", R().str(u"MapObjectID", u"g").strings(u"MapObjectIDs", {u"a", u"b"})}}));
    ASSERT_EQ(4, mrc()->getObjectCount());
    // The log only grows, so cutting off this length later leaves just what the row's own command
    // wrote.
    const std::string before = logText();
    handler.answers.clear();
    GetParam().act(*this, [this](MGeneric* r) { run(r); });
    GetParam().check(mrc(), logText().substr(before.size()), handler.seen());
}

INSTANTIATE_TEST_SUITE_P(Commands, MRCCommandTest, ::testing::ValuesIn(commandRows()),
                         [](const ::testing::TestParamInfo<CommandRow>& info) { return info.param.name; });

// Groups that list each other (or themselves): showing them ends, and removing them too.
TEST_F(MRCTest, CircularGroupsDoNotRecurseForEver)
{
    openMrcPanel();
    showBlankMap();
    // g1 names g2 before g2 is declared, so a group may list ids that do not exist yet. It also
    // lists itself, which gives a cycle of length one beside the one of length two.
    run(envelope({{u"DeclareMapObjectGroup", R().str(u"MapObjectID", u"g1").strings(u"MapObjectIDs", {u"g2", u"g1"})},
                  {u"DeclareMapObjectGroup", R().str(u"MapObjectID", u"g2").strings(u"MapObjectIDs", {u"g1"})}}));
    run(u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"g1"}));
    EXPECT_TRUE(visible(u"g1"));
    EXPECT_TRUE(visible(u"g2"));
    // Removing g1 hides its members, which include g1 itself and g2, so the removal must cope with
    // the cycle as well.
    run(u"RemoveMapObject", ids(u"MapObjectIDs", {u"g1", u"g2"}));
    EXPECT_EQ(0, mrc()->getObjectCount());
}

// Showing a group reaches each object once, however the groups list each other: groups that all list all the
// others, each several times, are shown in one pass, and a member at the end of a long chain of nested groups is
// reached as well.
TEST_F(MRCTest, GroupsThatListEachOtherManyTimesAreEachShownOnce)
{
    openMrcPanel();
    showBlankMap();
    std::vector<std::u16string> all;
    for (int i = 0; i < 8; i++)
        all.push_back(u"m" + std::u16string(1, char16_t(u'0' + i)));
    std::vector<std::u16string> listed;
    // Every group ends up with 24 entries, the 8 ids three times over and its own among them.
    // Following each entry anew would multiply the work by 24 at each level.
    for (int copy = 0; copy < 3; copy++)
        listed.insert(listed.end(), all.begin(), all.end());
    std::vector<std::pair<std::u16string, R>> meshed;
    for (const std::u16string& id : all)
        meshed.push_back({u"DeclareMapObjectGroup", R().str(u"MapObjectID", id.c_str()).strings(u"MapObjectIDs", listed)});
    run(envelope(meshed));
    // Gives two-digit names, such as c07 for 7 and c30 for 30. The braces matter: in parentheses
    // the two characters would be taken as a count and a fill character.
    auto link = [](int i) { return u"c" + std::u16string{char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)}; };
    std::vector<std::pair<std::u16string, R>> chain;
    // c00 lists c01, c01 lists c02 and so on up to c29, which lists c30. That last link is a
    // location, 30 steps away from the group being shown.
    for (int i = 0; i < 30; i++)
        chain.push_back({u"DeclareMapObjectGroup", R().str(u"MapObjectID", link(i).c_str()).strings(u"MapObjectIDs", {link(i + 1)})});
    chain.push_back({u"DeclarePeloxLocation", location(link(30).c_str(), 601, 3001)});
    chain.push_back({u"DeclarePeloxLocation", location(u"alone", 601, 3001)});
    run(envelope(chain));
    const std::u16string last = link(30);

    run(u"ControlMapObject", R().str(u"command", u"SHOW").strings(u"MapObjectIDs", {u"m0", u"c00"}));
    for (size_t i = 0; i < all.size(); i++)
        EXPECT_TRUE(visible(all[i].c_str())) << "group m" << i;
    EXPECT_TRUE(visible(last.c_str())) << "the end of the chain";
    EXPECT_FALSE(visible(u"alone")) << "not listed by any group";

    // m1 is still declared but hidden as a member of m0, whereas m0 itself is gone, which takes
    // the lookup below to prove.
    run(u"RemoveMapObject", ids(u"MapObjectIDs", {u"m0"}));
    EXPECT_FALSE(visible(u"m1"));
    EXPECT_EQ(nullptr, mrc()->findMapObject(String(u"m0")));
}

// Commands on a client thread, the component's trigger on the application trigger's thread and paints on the
// canvas's render thread, all at once: labels (which paint themselves) are declared, shown, replaced and removed
// while the canvas draws them.
TEST_F(MRCTest, CommandsTriggerAndPaintsRunAtOnce)
{
    openMrcPanel();
    showBlankMap();
    // openMrcPanel left the component to be stepped by hand; this puts it on the application's
    // trigger, so that its trigger competes with the commands and the paints.
    app->getTrigger()->registerClient(mrc(), true);
    const int64_t drawn = framesBeside([&] {
        for (int i = 0; i < 60; i++) {
            // The 60 rounds go through l0 to l3 in turn, so each label is declared 15 times and
            // usually replaces one that may just be being drawn.
            std::u16string id = u"l" + std::u16string(1, char16_t(u'0' + i % 4));
            R label = R().str(u"MapObjectID", id.c_str())
                          .coordinate(u"Coordinate", 601 + 0.01 * i, 3001)
                          .strings(u"Text", {u"label", id});
            run(envelope({{u"DeclarePeloxLabel", label},
                          {u"ControlMapObject", R().str(u"command", u"ENABLE").strings(u"MapObjectIDs", {id})}}));
            // This happens in rounds 2, 5, 8 and so on up to 59, the last round. l0 and l1 are
            // last declared in rounds 56 and 57, so the final removal takes both and leaves l2 and
            // l3.
            if (i % 3 == 2)
                run(u"RemoveMapObject", ids(u"MapObjectIDs", {u"l0", u"l1"}));
        }
    });
    ASSERT_TRUE(settleCanvas());
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(2, mrc()->getObjectCount());
    // l2 was enabled in round 58 and l3 in round 59. l2 stays visible because ENABLE, unlike SHOW,
    // leaves unlisted objects alone.
    EXPECT_TRUE(visible(u"l2"));
    // The render thread has painted it: a label measures its box at its first paint.
    MRCLabel* l2 = static_cast<MRCLabel*>(mrc()->findMapObject(String(u"l2")));
    // The render thread may be using the label at this moment, so its box is read under the
    // label's own lock.
    l2->mgLock.lock();
    EXPECT_NE(nullptr, l2->textBox);
    l2->mgLock.unlock();
}

// ControlLayer on the base map: SHOW leaves exactly the listed layers drawn, HIDE all but them; ENABLE and
// DISABLE change only the listed ones, and a control of another value disables them. Ids that are no number are
// passed over.
TEST_F(MRCTest, ControlLayerSwitchesTheBaseMapsLayers)
{
    openMrcPanel();
    // A served map is needed here, since the test works on the layer attributes of the map's
    // painter.
    showServedMap(MapletPanel::MODE_LIVE);
    MultiPainter* painter = dynamic_cast<MultiPainter*>(mapPanel->maplet->painter);
    ASSERT_NE(nullptr, painter);
    // Slots of the attribute table may be null and are skipped. A number that is not found fails
    // the test, because a plain false would read as "the layer is drawn".
    auto hidden = [&](int number) {
        for (int i = 0; i < painter->layerAttributeCount; i++) {
            if (painter->layerAttributes[i] && painter->layerAttributes[i]->layerNumber == number)
                return (painter->layerAttributes[i]->styleFlags & LayerAttributes::NOT_DRAWN) != 0;
        }
        ADD_FAILURE() << "no layer " << number;
        return false;
    };
    auto control = [&](const char16_t* value, std::vector<std::u16string> layers) {
        run(u"ControlLayer", R().str(u"Control", value).strings(u"LayerIDs", layers).i32(u"PeloxLayers", 0));
    };
    control(u"SHOW", {u"1200", u"305"});
    EXPECT_FALSE(hidden(paintertest::WATER));
    EXPECT_FALSE(hidden(paintertest::SIGHTS));
    EXPECT_TRUE(hidden(paintertest::MAIN_ROADS));
    // All three states flip against the SHOW before: HIDE also draws again the main roads, which
    // it does not list.
    control(u"hide", {u"1200", u"305"});
    EXPECT_TRUE(hidden(paintertest::WATER));
    EXPECT_TRUE(hidden(paintertest::SIGHTS));
    EXPECT_FALSE(hidden(paintertest::MAIN_ROADS));
    // Only 1200, the water, changes. The sights stay hidden from the HIDE before.
    control(u"ENABLE", {u"1200"});
    EXPECT_FALSE(hidden(paintertest::WATER));
    EXPECT_TRUE(hidden(paintertest::SIGHTS));
    // "x7" is no number and 99999999999 does not fit into 32 bits. Both are passed over, and 2100,
    // the main roads, is still disabled.
    control(u"other", {u"2100", u"x7", u"99999999999"});
    EXPECT_TRUE(hidden(paintertest::MAIN_ROADS));
    EXPECT_FALSE(hidden(paintertest::WATER));
}

// A declare followed by a SetMapView with the new object's id frames it: the served map puts world (601, 3001) at
// raster (1000, 3096) and (602, 3002) at (2000, 2096).
TEST_F(MRCTest, SetMapViewFramesTheObjectsJustDeclared)
{
    openMrcPanel();
    showBlankMap();
    // The view command runs last in the same envelope, so it must find objects declared a moment
    // earlier. The unknown id between a and b is ignored.
    run(envelope({{u"DeclarePeloxLocation", location(u"a", 601, 3001)},
                  {u"DeclarePeloxLocation", location(u"b", 602, 3002)},
                  {u"SetMapView", R().rec(u"ClippingWidth", R().i32(u"MinimumWidth", 0).dbl(u"ViewPercentage", 0.0))
                                      .strings(u"MapObjectIDs", {u"a", u"nobody", u"b"})}}));
    ASSERT_TRUE(settleCanvas());
    Point c = centre();
    // The centre lies midway between the two objects: (1000 + 2000) / 2 = 1500 and (3096 + 2096) /
    // 2 = 2596, give or take 2 for rounding.
    EXPECT_NEAR(1500, c.x, 2);
    EXPECT_NEAR(2596, c.y, 2);
    MapTransform* view = canvas()->getMapView();
    // The right centre alone would not prove the zoom, so both objects must also fall on the
    // canvas, with one pixel to spare at the edges.
    for (Point p : {Point(1000, 3096), Point(2000, 2096)}) {
        int sx = 0, sy = 0;
        view->mapToScreen(p.x, p.y, 0, sx, sy);
        EXPECT_TRUE(sx >= -1 && sx <= canvas()->width + 1 && sy >= -1 && sy <= canvas()->height + 1)
            << sx << ", " << sy;
    }
    // The transform returned by getMapView belongs to the caller.
    delete view;
    // The box is as high as the objects' and, being narrower on the ground than the canvas, grows wider.
    EXPECT_LT(mrc()->viewBounds[0], 601.0);
    // The bounds are lowest longitude, lowest latitude, highest longitude and highest latitude.
    // The latitudes are kept exactly, and only the longitudes move outwards.
    EXPECT_EQ(3001.0, mrc()->viewBounds[1]);
    EXPECT_GT(mrc()->viewBounds[2], 602.0);
    EXPECT_EQ(3002.0, mrc()->viewBounds[3]);
    EXPECT_FALSE(logged("SetMapView without coordinates not possible"));
}

// Skin events: a record with another event id is logged and left to the caller; event 100 makes only the next
// view adjustment be skipped.
TEST_F(MRCTest, SkinEventsOtherThanCommands)
{
    openMrcPanel();
    showBlankMap();
    MGeneric* record = envelope({{u"DeclarePeloxLocation", location(u"a", 601, 3001)}});
    // The return value 0 means not handled, so the record still belongs to the test, which deletes
    // it.
    EXPECT_EQ(0, mrc()->handleSkinEvent(14, mapPanel, 0, 0, false, record, nullptr));
    delete record;
    EXPECT_TRUE(logged("command: 14 not understood"));
    EXPECT_EQ(0, mrc()->getObjectCount());

    Point before = centre();
    // A value other than 0 means handled. The event carries no record; it only marks the next view
    // adjustment to be skipped.
    EXPECT_NE(0, mrc()->handleSkinEvent(100, mapPanel, 0, 0, false, nullptr, nullptr));
    R frame = R().rec(u"ClippingWidth", R().i32(u"MinimumWidth", 0).dbl(u"ViewPercentage", 0.0))
                  .recs(u"Coordinates", {R().dbl(u"Longitude", 601).dbl(u"Latitude", 3001),
                                         R().dbl(u"Longitude", 601.2).dbl(u"Latitude", 3001.2)});
    // The first SetMapView after event 100 uses up the skip, so the centre must not move at all.
    run(u"SetMapView", frame);
    ASSERT_TRUE(settleCanvas());
    EXPECT_EQ(before, centre());
    // The same command again now takes effect, which shows that the skip lasted for one adjustment
    // only.
    run(u"SetMapView", frame);
    ASSERT_TRUE(settleCanvas());
    // The box from 601 to 601.2 and 3001 to 3001.2 covers raster x 1000 to 1200 and y 3096 to
    // 2896, so its centre is (1100, 2996).
    EXPECT_NEAR(1100, centre().x, 2);
    EXPECT_NEAR(2996, centre().y, 2);
}

// ControlComponent reaches only components below the map panel, and says what it does in the log.
TEST_F(MRCTest, ControlComponentStaysBelowThePanelAndIsLogged)
{
    openMrcPanel();
    showBlankMap();
    MWTComponent* tpio = mapPanel->findChild(String(u"TPIO"));
    ASSERT_NE(nullptr, tpio);
    run(u"ControlComponent", R().str(u"component", u"TPIO").str(u"control", u"HIDE"));
    EXPECT_FALSE(tpio->isVisible());
    // The control word is accepted in lower case here too.
    run(u"ControlComponent", R().str(u"component", u"TPIO").str(u"control", u"show"));
    EXPECT_TRUE(tpio->isVisible());
    EXPECT_TRUE(logged("ControlComponent TPIO HIDE"));
    // The name is a dotted path that is followed from the map panel. Its first part is not found,
    // so the search ends there and the TPIO directly below the panel is not hidden in its place.
    run(u"ControlComponent", R().str(u"component", u"NOWHERE.TPIO").str(u"control", u"HIDE"));
    EXPECT_TRUE(tpio->isVisible());
    EXPECT_TRUE(logged("ControlComponent: no component NOWHERE below the map panel"));
}

}  // namespace
