// test-labels: threads
// The map command API: each typed call's record travels through the map service client's thread to the map
// rendering component, which ends with the object or view asked for; the records' edge cases; the descriptor
// registry and its cache; the answer collector.
#include "peloxmrc/PeloxMLC.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MRCPanelFixture.h"
#include "mawt/Color.h"
#include "mbase/ClassIds.h"
#include "peloxmrc/AnimationPaintRule.h"
#include "peloxmrc/MRCLabel.h"
#include "peloxmrc/MRCOval.h"
#include "peloxmrc/MRCPolygon.h"
#include "peloxmrc/MRCPolyline.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/VLKNamedRecord.h"
#include "support/LoggedRuntimeTest.h"

namespace {

using D = MGenericDescriptor;

// Narrows each 16-bit unit by a plain cast, so expected texts in the rows have to be ASCII. A null
// pointer yields an empty string.
std::string utf8(const MCHAR* s)
{
    std::string out;
    for (; s && *s; s++)
        out += char(*s);
    return out;
}

// "name:type" of each field, joined by ",".
std::string shape(const D* d)
{
    // Type numbers as the rows read them: 1 goes with getBYTE, 4 with getINT, 6 with getSTRING, 0
    // with a nested record. Adding 128 marks an array, so 134 is 128 + 6, a list of strings. A
    // null descriptor gives an empty string.
    std::string out;
    for (int i = 0; d && i < d->size(); i++)
        out += (i ? "," : "") + utf8(d->getName(i)->c_str()) + ":" + std::to_string(d->getType(i));
    return out;
}

// Keeps the envelopes it is handed.
class Keeper : public Listener {
public:
    // The second word carries the envelope's address. Wrapping it in a unique_ptr makes this
    // listener its owner, so nothing else may delete it.
    int notification(ListenerSupport*, MWORD, MWORD w2, MWORD, MWORD, MWORD, MWORD) override
    {
        envelopes.emplace_back(reinterpret_cast<MGeneric*>(w2));
        return 0;
    }
    // The command record of the last envelope (field 3).
    MGeneric* command() { return envelopes.empty() ? nullptr : envelopes.back()->getMGENERIC(3); }
    // In order of arrival. Pointers from command() and the getters point into these records and
    // end with them.
    std::vector<std::unique_ptr<MGeneric>> envelopes;
};

// One typed call, the condition that says the component has run it, and what it then holds.
struct RoundTrip {
    // Becomes the test's name in gtest, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void(PeloxMLC&)> call;
    // Polled while the commands are still on their way, so it has to return false for an object
    // that does not exist yet instead of touching it.
    std::function<bool(MRC*)> done;
    // Runs once, after done has returned true, and may rely on what done established, such as a
    // non-null find().
    std::function<void(MRCPanelFixture&, MRC*)> check;
};

// Each row gets a fresh fixture, so rows may reuse ids such as "loc" or "last" without meeting
// each other's objects.
class PeloxMLCRoundTrip : public MRCPanelFixture, public ::testing::WithParamInterface<RoundTrip> {};

MRCLocation* find(MRC* m, const char16_t* id) { return m->findMapObject(String(id)); }

bool hasObject(MRC* m, const char16_t* id) { return find(m, id) != nullptr; }

const Color RED(255, 0, 0, 255);
const Color GREEN(0, 255, 0, 255);
// The expected pixels in the rows follow x = (longitude - 600) * 1000 and y = 4096 - (latitude -
// 3000) * 1000. Longitude 601.5 gives 1500, and latitude 3001.25 gives 4096 - 1250 = 2846. North
// is up, so a greater latitude gives a smaller y.
const double LONS[3] = {601.0, 601.5, 602.0};
const double LATS[3] = {3001.0, 3001.25, 3002.0};

std::vector<RoundTrip> roundTrips()
{
    return {
        {"DeclareLocationWithItsRangeExchanged",
         [](PeloxMLC& m) {
             // The range is passed backwards, 5000 before 100. The check expects minMPP 100 and
             // maxMPP 5000 in the component.
             m.declareLocation(u"loc", 601.25, 3001.5, nullptr, 17, u"a place", u"http://x", u"_top", 5000, 100,
                               200, 0);
         },
         [](MRC* m) { return hasObject(m, u"loc"); },
         [](MRCPanelFixture&, MRC* m) {
             MRCLocation* o = find(m, u"loc");
             // The object belongs to a live map, so its fields are read under its lock.
             o->mgLock.lock();
             EXPECT_EQ(601.25, o->longitude);
             EXPECT_EQ(3001.5, o->latitude);
             EXPECT_EQ(17, o->symbolId);
             EXPECT_EQ(100.0, o->minMPP);
             EXPECT_EQ(5000.0, o->maxMPP);
             EXPECT_EQ(200, o->transparency);
             // 601.25 lies 1.25 past 600, hence 1250; latitude 3001.5 gives 4096 - 1500 = 2596.
             EXPECT_EQ(1250, o->x);
             EXPECT_EQ(2596, o->y);
             o->mgLock.unlock();
             EXPECT_EQ("a place", utf8(o->getDescription().c_str()));
         }},
        {"UpdateMovesAndChangesTheSymbolOnly",
         [](PeloxMLC& m) {
             // The starting state: symbol 3 and the description "kept", both of which the update
             // below is measured against.
             m.declareLocation(u"loc", 601.0, 3001.0, nullptr, 3, u"kept", nullptr, nullptr, 0, 10000, 255, 0);
             const MCHAR* ids[] = {u"loc"};
             // The mask names the coordinate and the symbol, so the other arguments, "ignored" and
             // the zero range among them, must have no effect on the object.
             m.updateLocations(ids, 1, 602.0, 3002.0, nullptr, 9, u"ignored", nullptr, nullptr, 0, 0, 0,
                               PeloxMLC::COORDINATE | PeloxMLC::SYMBOL_ID, 0);
         },
         [](MRC* m) {
             MRCLocation* o = find(m, u"loc");
             // The poll can come before the declaration has run.
             if (!o)
                 return false;
             o->mgLock.lock();
             // Waiting for the object alone would be too early, since the declaration creates it
             // with symbol 3. Symbol 9 can come from the update alone.
             bool moved = o->symbolId == 9;
             o->mgLock.unlock();
             return moved;
         },
         [](MRCPanelFixture&, MRC* m) {
             MRCLocation* o = find(m, u"loc");
             o->mgLock.lock();
             EXPECT_EQ(2000, o->x);
             EXPECT_EQ(2096, o->y);
             o->mgLock.unlock();
             EXPECT_EQ("kept", utf8(o->getDescription().c_str()));
         }},
        {"DeclareLabel",
         [](PeloxMLC& m) {
             const MCHAR* texts[] = {u"first", u"second"};
             // After the two offsets 3 and 4 come the horizontal anchor 2 and the vertical anchor
             // 1, which the label turns into "EAST,NORTH".
             m.declareLabel(u"lab", 601.0, 3001.0, texts, 2, &RED, nullptr, &GREEN, 3, 4, 2, 1, 0);
         },
         [](MRC* m) { return hasObject(m, u"lab"); },
         [](MRCPanelFixture&, MRC* m) {
             MRCLabel* l = static_cast<MRCLabel*>(find(m, u"lab"));
             // A failed assertion leaves this lambda before any label field is read through the
             // cast pointer.
             ASSERT_TRUE(l->instanceof(OID_MRCLABEL));
             l->mgLock.lock();
             // The text lines are joined with nothing between them.
             EXPECT_EQ("firstsecond", utf8(l->getText().c_str()));
             EXPECT_EQ("EAST,NORTH", utf8(l->anchor.c_str()));
             ASSERT_NE(nullptr, l->inkColor);
             // The mask keeps the red, green and blue bytes and drops the alpha, so RED compares
             // as 0xFF0000.
             EXPECT_EQ(0xFF0000u, l->inkColor->value & 0xFFFFFF);
             // The null passed between RED and GREEN is the background; it stays null instead of
             // turning into a default colour.
             EXPECT_EQ(nullptr, l->backgroundColor);
             l->mgLock.unlock();
         }},
        {"DeclareOval",
         [](PeloxMLC& m) { m.declareOval(u"ov", 601.0, 3001.0, 300, 200, &GREEN, &RED, u"oval", 0, 5000, 0); },
         [](MRC* m) { return hasObject(m, u"ov"); },
         [](MRCPanelFixture&, MRC* m) {
             MRCOval* o = static_cast<MRCOval*>(find(m, u"ov"));
             ASSERT_TRUE(o->instanceof(OID_MRCOVAL));
             o->mgLock.lock();
             EXPECT_EQ(300, o->width);
             EXPECT_EQ(200, o->height);
             ASSERT_NE(nullptr, o->fillColor);
             // Of the two colours passed, the first, GREEN, is the fill.
             EXPECT_EQ(0x00FF00u, o->fillColor->value & 0xFFFFFF);
             // An oval is held as an outline with a fixed number of points, whatever its width and
             // height.
             EXPECT_EQ(MRCOval::OUTLINE_POINTS, o->pointCount);
             o->mgLock.unlock();
         }},
        {"DeclarePolylineThroughItsPoints",
         [](PeloxMLC& m) { m.declarePolyline(u"pl", LONS, LATS, 3, &RED, u"line", 0, 5000, 0); },
         [](MRC* m) { return hasObject(m, u"pl"); },
         [](MRCPanelFixture&, MRC* m) {
             MRCPolyline* p = static_cast<MRCPolyline*>(find(m, u"pl"));
             p->mgLock.lock();
             // Asserted, not just expected, because the lines below index the point arrays.
             ASSERT_EQ(3, p->pointCount);
             // The middle point tells whether the order was kept and both axes converted: 601.5
             // gives 1500 and 3001.25 gives 2846.
             EXPECT_EQ(1500, p->xs[1]);
             EXPECT_EQ(2846, p->ys[1]);
             ASSERT_NE(nullptr, p->strokeColor);
             EXPECT_EQ(0xFF0000u, p->strokeColor->value & 0xFFFFFF);
             // A plain declaration brings its colour but no paint rules; those come from
             // modifyStrokePaintRule.
             EXPECT_EQ(0, p->strokeRules.size());
             p->mgLock.unlock();
         }},
        {"DeclarePolygonWithItsFill",
         [](PeloxMLC& m) { m.declarePolygon(u"pg", LONS, LATS, 3, &GREEN, u"area", 0, 5000, 0); },
         [](MRC* m) { return hasObject(m, u"pg"); },
         [](MRCPanelFixture&, MRC* m) {
             MRCPolygon* p = static_cast<MRCPolygon*>(find(m, u"pg"));
             ASSERT_TRUE(p->instanceof(OID_MRCPOLYGON));
             p->mgLock.lock();
             EXPECT_EQ(3, p->pointCount);
             ASSERT_NE(nullptr, p->fillColor);
             // The colour argument of a polygon is its fill, where declarePolyline takes it as the
             // stroke.
             EXPECT_EQ(0x00FF00u, p->fillColor->value & 0xFFFFFF);
             p->mgLock.unlock();
         }},
        {"SetMapViewFramesThePoints",
         [](PeloxMLC& m) {
             // The client's connection skipped the first view adjustment.
             m.setMapView(0, 0.0, LONS, LATS, 3, nullptr, 0, 0);
             m.setMapView(0, 0.0, LONS, LATS, 3, nullptr, 0, 0);
         },
         [](MRC*) { return true; },
         [](MRCPanelFixture& f, MRC*) {
             // The done condition of this row is true at once, because a view change creates no
             // object to look for; the waiting happens here instead. The points span 601 to 602
             // and 3001 to 3002, so the centre is 601.5, 3001.5, or 1500, 2596 in pixels, give or
             // take 2.
             EXPECT_TRUE(within5s([&] {
                 Point c = f.centreNow();
                 return std::abs(c.x - 1500) <= 2 && std::abs(c.y - 2596) <= 2;
             }));
         }},
        {"SetHomeViewBecomesTheClientsHomeExtent",
         [](PeloxMLC& m) {
             m.setHomeView(0, 0.0, LONS, LATS, 3, 0);
             // The last command says when the one before it has run.
             m.declareLocation(u"last", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
         },
         [](MRC* m) { return hasObject(m, u"last"); },
         [](MRCPanelFixture&, MRC* m) {
             ASSERT_NE(nullptr, m->getClient());
             Rectangle* home = m->getClient()->getMapExtent();
             ASSERT_NE(nullptr, home);
             // The left edge is longitude 601 and the top edge is latitude 3002, the northern one:
             // 4096 - 2000 = 2096. One degree each way makes 1000 by 1000.
             EXPECT_EQ(1000, home->x);
             EXPECT_EQ(2096, home->y);
             EXPECT_EQ(1000, home->width);
             EXPECT_EQ(1000, home->height);
         }},
        {"AHomeViewFarBeyondTheMapKeepsItsExtentInTheIntRange",
         [](PeloxMLC& m) {
             // At 1000 pixels a degree these corners lie about 1e15 from the origin, far outside
             // an int.
             const double lons[2] = {-1e12, 1e12}, lats[2] = {-1e12, 1e12};
             m.setHomeView(0, 0.0, lons, lats, 2, 0);
             m.declareLocation(u"last", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
         },
         [](MRC* m) { return hasObject(m, u"last"); },
         [](MRCPanelFixture&, MRC* m) {
             ASSERT_NE(nullptr, m->getClient());
             Rectangle* home = m->getClient()->getMapExtent();
             ASSERT_NE(nullptr, home);
             // The corner stops at the lowest int and the size at the highest. Wrapped values
             // would show up here as some other number.
             EXPECT_EQ(std::numeric_limits<int>::min(), home->x);
             EXPECT_EQ(std::numeric_limits<int>::min(), home->y);
             EXPECT_EQ(std::numeric_limits<int>::max(), home->width);
             EXPECT_EQ(std::numeric_limits<int>::max(), home->height);
         }},
        {"RemoveTakesTheObjectAway",
         [](PeloxMLC& m) {
             m.declareLocation(u"gone", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
             // The second object keeps the done condition honest: without it, "gone is absent"
             // would already hold before the first command had run.
             m.declareLocation(u"stays", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
             const MCHAR* ids[] = {u"gone"};
             m.removeMapObject(ids, 1, 0);
         },
         [](MRC* m) { return hasObject(m, u"stays") && !hasObject(m, u"gone"); },
         [](MRCPanelFixture&, MRC* m) { EXPECT_EQ(1, m->getObjectCount()); }},
        {"ControlMapObjectsHidesTheListed",
         [](PeloxMLC& m) {
             m.declareLocation(u"a", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
             m.declareLocation(u"b", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
             const MCHAR* all[] = {u"a", u"b"};
             // Both objects are enabled first, so that the HIDE below is the one thing that can
             // set them apart.
             m.controlMapObjects(PeloxMLC::ENABLE, all, 2, nullptr, 0, nullptr, 0, 0);
             const MCHAR* one[] = {u"a"};
             m.controlMapObjects(PeloxMLC::HIDE, one, 1, nullptr, 0, nullptr, 0, 0);
             // The last command says when the ones before it have run.
             m.declareLocation(u"last", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
         },
         [](MRC* m) { return hasObject(m, u"last"); },
         [](MRCPanelFixture&, MRC* m) {
             // "b" staying visible shows that HIDE went no further than its list.
             EXPECT_FALSE(find(m, u"a")->visible);
             EXPECT_TRUE(find(m, u"b")->visible);
         }},
        {"StrokeRuleFromItsDetails",
         [](PeloxMLC& m) {
             m.declarePolyline(u"pl", LONS, LATS, 3, &RED, nullptr, 0, 5000, 0);
             // A detail is sent with the next paint rule, not by itself, so it has to be added
             // before modifyStrokePaintRule.
             m.addStrokeDetail(0, 7, &GREEN, 2);
             m.modifyStrokePaintRule(u"pl", 0, u"ROADS", 1000);
         },
         [](MRC* m) {
             MRCPolyline* p = static_cast<MRCPolyline*>(find(m, u"pl"));
             // The polyline exists before its rule does, so the wait is for the width 7 that the
             // detail carries. A null polyline means keep waiting.
             return p && p->getStrokeWidth(0, 10) == 7;
         },
         [](MRCPanelFixture&, MRC* m) {
             MRCPolyline* p = static_cast<MRCPolyline*>(find(m, u"pl"));
             // The 2 is the last argument of the detail, and the 10 is the scale asked for, well
             // under the rule's limit of 1000.
             EXPECT_EQ(2, p->getStrokeOffset(0, 10));
             EXPECT_EQ(MRCPolyline::PHASE_ROADS, p->getStrokePhase(0));
             Color* c = p->getStrokeColor(0, 10);
             ASSERT_NE(nullptr, c);
             EXPECT_EQ(0x00FF00u, c->value & 0xFFFFFF);
         }},
        {"AnimationRuleWithItsSteps",
         [](PeloxMLC& m) {
             m.declareLocation(u"an", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
             // Like stroke details, the steps wait in the call object until the rule below picks
             // them up, so they come first.
             m.addAnimationStep(4, nullptr, 100);
             m.addAnimationStep(5, nullptr, 200);
             m.modifyAnimationPaintRule(u"an", 0, 0, 4, nullptr, 0.5, 1.5);
         },
         [](MRC* m) {
             MRCLocation* o = find(m, u"an");
             if (!o)
                 return false;
             o->mgLock.lock();
             // The location is there as soon as its declaration has run; the rule count says that
             // the second command has run too.
             bool has = o->paintRules.size() == 1;
             o->mgLock.unlock();
             return has;
         },
         [](MRCPanelFixture&, MRC* m) {
             MRCLocation* o = find(m, u"an");
             o->mgLock.lock();
             auto* rule = static_cast<MRCLocationPaintRule*>(o->paintRules.elementAt(0));
             EXPECT_TRUE(rule->instanceof(OID_ANIMATIONPAINTRULE));
             o->mgLock.unlock();
         }},
        {"ABatchRunsInQueueOrder",
         [](PeloxMLC& m) {
             // With batch mode on, the calls below are queued and nothing leaves before sendBatch.
             m.batchMode = true;
             m.declareLocation(u"x", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
             const MCHAR* ids[] = {u"x"};
             m.removeMapObject(ids, 1, 0);
             m.declareLocation(u"y", 601.0, 3001.0, nullptr, 3, nullptr, nullptr, nullptr, 0, 10000, 255, 0);
             EXPECT_EQ(3, m.getQueuedCount());
             // Returns how many commands were sent and leaves the queue empty.
             EXPECT_EQ(3, m.sendBatch());
             EXPECT_EQ(0, m.getQueuedCount());
         },
         [](MRC* m) { return hasObject(m, u"y"); },
         [](MRCPanelFixture&, MRC* m) {
             // "x" is declared and then removed. Had the removal run first, "x" would still be on
             // the map.
             EXPECT_FALSE(hasObject(m, u"x"));
             EXPECT_EQ(1, m->getObjectCount());
         }},
    };
}

TEST_P(PeloxMLCRoundTrip, Row)
{
    openMrcPanel();
    connectClient();
    PeloxMLC mlc(mapPanel);
    // Attached before the call under test, because a record made while there is no listener is
    // dropped.
    mlc.setListener(client, true);
    GetParam().call(mlc);
    // Returns from the test on a timeout, so check never looks at objects that did not arrive.
    ASSERT_TRUE(within5s([&] { return GetParam().done(mrc()); }));
    GetParam().check(*this, mrc());
    mlc.setListener(client, false);
}

INSTANTIATE_TEST_SUITE_P(Calls, PeloxMLCRoundTrip, ::testing::ValuesIn(roundTrips()),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// Tests the records without a map: the panel is null and the Keeper takes the place of the map
// client. Envelopes are handed over inside the call itself, so these tests need no waiting.
class PeloxMLCTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        mlc.reset(new PeloxMLC(nullptr));
        mlc->setListener(&kept, true);
    }
    void TearDown() override
    {
        // Goes first because it holds a pointer to the Keeper. Member destruction alone would run
        // the other way round, since kept is declared later. The base class is torn down after
        // both.
        mlc.reset();
        kept.envelopes.clear();
        LoggedRuntimeTest::TearDown();
    }
    // Counts the places in the log where the text starts. The search moves on by one character, so
    // overlapping matches count as well.
    size_t count(const char* text) const
    {
        std::string all = logText();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            n++;
        return n;
    }
    static int field(MGeneric* r, const char16_t* name) { return r->getDescriptor()->indexOf(String(name)); }

    std::unique_ptr<PeloxMLC> mlc;
    Keeper kept;
};

// One edge case of the records: a call and what the record it sent (or the log) then shows.
struct EdgeRow {
    const char* name;
    std::function<void(PeloxMLC&)> call;
    // Gets the kept envelopes and a function that counts a text in the log.
    std::function<void(Keeper&, const std::function<size_t(const char*)>& logged)> check;
};

std::vector<EdgeRow> edgeRows()
{
    // Makes a call that differs just in its range. The two numbers are captured by value, so the
    // call stays usable after edgeRows has returned.
    auto location = [](int minMPP, int maxMPP) {
        return [=](PeloxMLC& m) {
            m.declareLocation(u"l", 601, 3001, nullptr, 1, nullptr, nullptr, nullptr, minMPP, maxMPP, 255, 0);
        };
    };
    return {
        {"SwappedRangeIsExchangedWithOneWarning", location(5000, 100),
         [](Keeper& k, const auto& logged) {
             // Fields 7 and 8 are MinMPP and MaxMPP of the Location layout. The input 5000, 100
             // leaves as 100, 5000.
             EXPECT_EQ(100, k.command()->getINT(7));
             EXPECT_EQ(5000, k.command()->getINT(8));
             EXPECT_EQ(1u, logged("minMPP should be < maxMPP, values are exchanged"));
             EXPECT_EQ(0u, logged("minMPP == maxMPP"));
         }},
        {"AnEmptyRangeWarnsTwiceAndOpensUp", location(0, 0),
         [](Keeper& k, const auto& logged) {
             // 0 equals 0, which gives the first warning but no exchange. The maximum is then not
             // above 0, which gives the second and sets it to 1000000.
             EXPECT_EQ(0, k.command()->getINT(7));
             EXPECT_EQ(1000000, k.command()->getINT(8));
             EXPECT_EQ(1u, logged("minMPP == maxMPP, the Location will most likely never be visible"));
             EXPECT_EQ(1u, logged("maxMPP should be > 0, value will be set to 1000000"));
             EXPECT_EQ(0u, logged("values are exchanged"));
         }},
        {"ANegativeMinimumBecomesZero", location(-5, 300),
         [](Keeper& k, const auto& logged) {
             // -5 is raised to 0; the maximum of 300 needs no correction.
             EXPECT_EQ(0, k.command()->getINT(7));
             EXPECT_EQ(1u, logged("minMPP should be positive, value will be set to 0"));
         }},
        {"TheUpdateMaskChoosesTheFields",
         [](PeloxMLC& m) {
             const MCHAR* ids[] = {u"a", u"b"};
             m.updateLocations(ids, 2, 601.5, 3001.5, u"logo", 6, u"d", u"u", u"t", 0, 0, 0,
                               PeloxMLC::COORDINATE | PeloxMLC::SYMBOL_ID, 0);
         },
         [](Keeper& k, const auto&) {
             MGeneric* r = k.command();
             // Fields outside the mask are left out of the record, not sent empty, so SymbolID
             // moves up from index 3 to index 2.
             EXPECT_EQ("MapObjectID:134,Coordinate:0,SymbolID:4", shape(r->getDescriptor()));
             EXPECT_EQ(2, r->getARRLength(0));
             EXPECT_EQ(601.5, r->getMGENERIC(1)->getDOUBLE(0));
             EXPECT_EQ(6, r->getINT(2));
         }},
        {"ThreePointsSendTheirBoxCorners",
         [](PeloxMLC& m) {
             // The smallest and greatest values are taken on each axis apart: 601 to 602 and 3001
             // to 3002. The corner 601, 3001 is none of the three points.
             const double lons[] = {602.0, 601.0, 601.5}, lats[] = {3001.5, 3002.0, 3001.0};
             m.setMapView(500, 20.0, lons, lats, 3, nullptr, 0, 0);
         },
         [](Keeper& k, const auto&) {
             MGeneric* r = k.command();
             ASSERT_EQ(2, r->getARRLength(1));
             EXPECT_EQ(601.0, r->getARRMGENERIC(1, 0)->getDOUBLE(0));
             EXPECT_EQ(3001.0, r->getARRMGENERIC(1, 0)->getDOUBLE(1));
             EXPECT_EQ(602.0, r->getARRMGENERIC(1, 1)->getDOUBLE(0));
             EXPECT_EQ(3002.0, r->getARRMGENERIC(1, 1)->getDOUBLE(1));
             EXPECT_EQ(500, r->getMGENERIC(0)->getINT(0));
             EXPECT_EQ(20.0, r->getMGENERIC(0)->getDOUBLE(1));
             // A null id list becomes an array of length zero.
             EXPECT_EQ(0, r->getARRLength(2));
             // The name of envelope field 3 is the command's name.
             EXPECT_EQ("SetMapView", utf8(k.envelopes.back()->getDescriptor()->getName(3)->c_str()));
         }},
        {"AHomeViewWithoutPointsLeavesTheBoxUnset",
         [](PeloxMLC& m) { m.setHomeView(500, 20.0, nullptr, nullptr, 0, 0); },
         [](Keeper& k, const auto&) {
             // Without points the box is null even though 500 and 20.0 were given, while the list
             // after it is present and empty.
             EXPECT_EQ(nullptr, k.command()->getMGENERIC(0));
             EXPECT_EQ(0, k.command()->getARRLength(1));
             EXPECT_EQ("SetHomeView", utf8(k.envelopes.back()->getDescriptor()->getName(3)->c_str()));
         }},
        {"ControlLayersWithoutIdsSendsNothing",
         [](PeloxMLC& m) { EXPECT_EQ(0, m.controlLayers(PeloxMLC::SHOW, nullptr, 0, true, 5)); },
         [](Keeper& k, const auto&) { EXPECT_TRUE(k.envelopes.empty()); }},
        {"AnIllegalControlIsLoggedAndNotSent",
         [](PeloxMLC& m) {
             const MCHAR* ids[] = {u"1"};
             // The result is 0 and not the command id 5, which tells the caller that nothing was
             // sent.
             EXPECT_EQ(0, m.controlLayers(7, ids, 1, true, 5));
             EXPECT_EQ(0, m.controlMapObjects(9, ids, 1, nullptr, 0, nullptr, 0, 5));
         },
         [](Keeper& k, const auto& logged) {
             EXPECT_TRUE(k.envelopes.empty());
             EXPECT_EQ(1u, logged("illegal command in controlMapObjects :9"));
             // Both calls log under the name controlMapObjects, so the shorter text is found twice
             // and the one ending in ":9" once.
             EXPECT_EQ(2u, logged("illegal command in controlMapObjects"));
         }},
        {"ControlMapObjectsListsOnlyTheGivenLists",
         [](PeloxMLC& m) {
             const MCHAR* groups[] = {u"g1", u"g2"};
             m.controlMapObjects(PeloxMLC::SHOW, nullptr, 0, nullptr, 0, groups, 2, 0);
         },
         [](Keeper& k, const auto&) {
             // A null list adds no field, so the group list follows the command directly.
             EXPECT_EQ("command:6,GroupIDs:134", shape(k.command()->getDescriptor()));
             EXPECT_EQ("SHOW", utf8(k.command()->getSTRING(0)));
         }},
        {"ASouthernAnchorAlone",
         [](PeloxMLC& m) {
             m.declareLabel(u"l", 601, 3001, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, 0, 2, 0);
         },
         [](Keeper& k, const auto&) { EXPECT_EQ(",SOUTH", utf8(k.command()->getSTRING(8))); }},
        {"AFillRuleDropsTwoStrokeDetails",
         [](PeloxMLC& m) {
             // Both details are of the stroke kind, while the rule sent below takes fill details.
             m.addStrokeDetail(0, 3, nullptr, 0);
             m.addStrokeDetail(100, 5, nullptr, 0);
             m.modifyFillPaintRule(u"p", 2, u"AREAS", 800);
             // Details of the wrong kind are used up by the call as well, so they cannot slip into
             // a later rule.
             EXPECT_EQ(0, m.getPendingDetails());
         },
         [](Keeper& k, const auto& logged) {
             MGeneric* r = k.command();
             EXPECT_EQ("ModifyPeloxLocation", utf8(k.envelopes.back()->getDescriptor()->getName(3)->c_str()));
             // Three header fields and the command; no command id follows.
             EXPECT_EQ(4, k.envelopes.back()->getFieldCount());
             EXPECT_EQ("ModifyPaintRules", utf8(r->getSTRING(0)));
             MGeneric* modification = r->getMGENERIC(2);
             EXPECT_EQ("Index:4,Control:6,FillPaintRule:0", shape(modification->getDescriptor()));
             EXPECT_EQ(2, modification->getINT(0));
             EXPECT_EQ("ADD", utf8(modification->getSTRING(1)));
             MGeneric* rule = modification->getMGENERIC(2);
             // The rule is still sent, with an empty Details list.
             EXPECT_EQ(0, rule->getARRLength(2));
             EXPECT_EQ("AREAS", utf8(rule->getSTRING(0)));
             // One message for each dropped detail.
             EXPECT_EQ(2u, logged("ignoring detail, because it has the wrong type"));
         }},
        {"AnUnknownRuleKindKeepsTheDetails",
         [](PeloxMLC& m) {
             m.addFillDetail(0, nullptr);
             // Kind 5 is turned down before the pending details are touched, so the one fill
             // detail is still waiting afterwards.
             m.modifyPaintRule(5, u"p", 0, u"AREAS", 800);
             EXPECT_EQ(1, m.getPendingDetails());
         },
         [](Keeper& k, const auto& logged) {
             EXPECT_TRUE(k.envelopes.empty());
             EXPECT_EQ(1u, logged("unknown paintrule type"));
         }},
        {"ACommandIdComesLast",
         [](PeloxMLC& m) {
             const MCHAR* ids[] = {u"a"};
             // The command id comes back as the result, and it travels as field 4, behind the
             // command, so the index of the command stays 3.
             EXPECT_EQ(42, m.removeMapObject(ids, 1, 42));
         },
         [](Keeper& k, const auto&) {
             MGeneric* e = k.envelopes.back().get();
             EXPECT_EQ("answerCode:1,empty:4,componentName:6,RemoveMapObject:0,commandID:4", shape(e->getDescriptor()));
             EXPECT_EQ(13, e->getBYTE(0));
             EXPECT_EQ("MRC", utf8(e->getSTRING(2)));
             EXPECT_EQ(42, e->getINT(4));
             // The envelope's own name is the sender's side, "MLC", while field 2 names the
             // component it is meant for.
             EXPECT_EQ("MLC", utf8(static_cast<VLKNamedRecord*>(e)->name.c_str()));
         }},
        {"DynamicMapsTravelInTheirOwnEnvelope",
         [](PeloxMLC& m) {
             const MCHAR* names[] = {u"TRAFFIC_1", u"weather"};
             m.setDMEPs(names, 2, 1);
         },
         [](Keeper& k, const auto&) {
             MGeneric* e = k.envelopes.back().get();
             // The names sit directly in field 3 of the envelope with no command record around
             // them, so this row reads the envelope and not command().
             EXPECT_EQ("answerCode:1,empty:1,componentName:6,DMEPs:134,add:4", shape(e->getDescriptor()));
             EXPECT_EQ("weather", utf8(e->getARRSTRING(3, 1)));
             EXPECT_EQ(1, e->getINT(4));
         }},
    };
}

class PeloxMLCEdgeTest : public PeloxMLCTest, public ::testing::WithParamInterface<EdgeRow> {};

TEST_P(PeloxMLCEdgeTest, Row)
{
    // The record is with the Keeper by the time the call returns, so check can follow at once.
    GetParam().call(*mlc);
    GetParam().check(kept, [this](const char* text) { return count(text); });
}

INSTANTIATE_TEST_SUITE_P(Records, PeloxMLCEdgeTest, ::testing::ValuesIn(edgeRows()),
                         [](const ::testing::TestParamInfo<EdgeRow>& info) { return info.param.name; });

// The registry builds the named layouts (names matched without regard to case), caches them under the name the
// caller gave, and refuses other names.
TEST_F(PeloxMLCTest, TheRegistryBuildsCachesAndRefuses)
{
    struct Layout {
        const char16_t* name;
        const char* fields;
    };
    const Layout layouts[] = {
        {u"Location", "MapObjectID:6,Coordinate:0,LogoURL:6,SymbolID:4,Description:6,URL:6,TargetFrame:6,MinMPP:4,"
                      "MaxMPP:4,Transparency:4"},
        {u"SetMapView", "ClippingWidth:0,Coordinates:128,MapObjectIDs:134"},
        {u"PaintRule", "DrawPhase:6,MaxMPP:4,Details:128"},
        {u"AnimationPaintrule",
         "MinMPP:4,LogoURL:6,SymbolID:4,MinScaleFactor:5,MaxScaleFactor:5,AnimationSteps:128"},
        {u"Label", "MapObjectID:6,Coordinate:0,Text:134,InscriptionColor:0,BgrdColor:0,FrameColor:0,XOffset:4,"
                   "YOffset:4,Anchor:6"},
        {u"coordinates", "Longitudes:133,Latitudes:133"},
    };
    for (const Layout& l : layouts) {
        // The registry keeps the descriptor in its cache, so the test must not delete it.
        const D* d = mlc->createDescriptor(l.name);
        ASSERT_NE(nullptr, d) << utf8(l.name);
        EXPECT_EQ(l.fields, shape(d));
        for (int i = 0; i < d->size(); i++)
            EXPECT_EQ(nullptr, d->getSubDescriptor(i)) << "record fields name no sub-descriptor";
    }
    // Taken after the loop, which has already built "coordinates"; asking for it twice more must
    // therefore add nothing.
    const int cached = mlc->getCachedDescriptors();
    EXPECT_EQ(mlc->createDescriptor(u"coordinates"), mlc->createDescriptor(u"coordinates"));
    EXPECT_EQ(cached, mlc->getCachedDescriptors());
    // The same layout under another spelling is a second entry: a different pointer, and the count
    // goes up by one.
    const D* upper = mlc->createDescriptor(u"Coordinates");
    EXPECT_NE(upper, mlc->createDescriptor(u"coordinates"));
    EXPECT_EQ(cached + 1, mlc->getCachedDescriptors());
    // A refused name gives null and one log line, and takes no place in the cache.
    EXPECT_EQ(nullptr, mlc->createDescriptor(u"Polylines"));
    EXPECT_EQ(1u, count("requested an unknown Descriptor, returning zero"));
    EXPECT_EQ(cached + 1, mlc->getCachedDescriptors());
}

// Records carry copies of the cached layouts: a record outlives the registry that built it.
TEST_F(PeloxMLCTest, RecordsOutliveTheirRegistry)
{
    // Declared outside the inner block so that it is still there when the registry and the Keeper
    // are gone.
    std::unique_ptr<MGeneric> envelope;
    {
        PeloxMLC other(nullptr);
        Keeper keeper;
        other.setListener(&keeper, true);
        other.declareLocation(u"l", 601, 3001, u"http://logo", 1, nullptr, nullptr, nullptr, 0, 10, 255, 0);
        // The Keeper is destroyed before the registry, being declared after it, so it is detached
        // first.
        other.setListener(&keeper, false);
        envelope = std::move(keeper.envelopes.back());
    }
    MGeneric* command = envelope->getMGENERIC(3);
    // Reading a string and a nested coordinate reaches both levels of the record through their own
    // descriptors.
    EXPECT_EQ("http://logo", utf8(command->getSTRING(2)));
    EXPECT_EQ(3001.0, command->getMGENERIC(1)->getDOUBLE(1));
}

// The collector answers its own id and its listener support's; without a listener an envelope is not kept.
TEST_F(PeloxMLCTest, TheCollectorsIdsAndAnEnvelopeWithoutListener)
{
    EXPECT_TRUE(mlc->instanceof(OID_PELOXMLC));
    EXPECT_TRUE(mlc->instanceof(OID_MLCANSWERCOLLECTOR));
    EXPECT_TRUE(mlc->instanceof(OID_LISTENER));
    MLCAnswerCollector collector;
    EXPECT_TRUE(collector.instanceof(OID_MLCANSWERCOLLECTOR));
    EXPECT_FALSE(collector.instanceof(OID_PELOXMLC));
    // From here on there is no listener, and the two records made below have nowhere to go.
    mlc->setListener(&kept, false);
    mlc->declareLocation(u"l", 601, 3001, nullptr, 1, nullptr, nullptr, nullptr, 0, 10, 255, 0);
    mlc->sendCMD();
    EXPECT_TRUE(kept.envelopes.empty());
    mlc->setListener(&kept, true);
    // Exactly one envelope arrives. The two sent while nobody listened were not saved up for the
    // new listener.
    mlc->sendCMD();
    ASSERT_EQ(1u, kept.envelopes.size());
    // This envelope has a single field, without the header fields of the map commands.
    EXPECT_EQ("CMD:2", shape(kept.envelopes.back()->getDescriptor()));
}

} // namespace
