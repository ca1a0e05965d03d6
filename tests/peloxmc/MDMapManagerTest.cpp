// test-labels: threads
// The dynamic map manager over the test application's settings: the twenty "dmap[n]" keys, entries and their layers,
// full names by name mode, the trigger period from the update intervals, switching and counting by node name, and
// the update watch of the ticks on the test clock.
#include "support/SkinAppRuntime.h"

#include <mutex>

#include <string>
#include <vector>

#include "mbase/Properties.h"
#include "mutil/Trigger.h"
#include "peloxmc/MDMapEntry.h"
#include "peloxmc/MDMapLayer.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCFactory.h"
#include "platform/os/Clock.h"
#include "protocol/VLKNamedRecord.h"
#include "support/DeclarationRecord.h"
#include "support/MapletPanelFixture.h"

namespace {

// Runs an MDMapManager on properties written by the test and checks the entries, layers and
// periods it makes of them. In the first fixture the settings have to be in place before load,
// which replaces the manager; fire then gives it single ticks, and the test clock moves only when
// told to. Those tests pass no map component, so they look at the manager's own records. The
// second fixture opens a panel with an MRC and checks that the answer to a command comes back to
// the manager as its event handler.
std::u16string text(const String& s) { return std::u16string(s.c_str(), s.length()); }

class MDMapManagerTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        // The clock is set before the application opens, so that times taken from it during the
        // opening already come from the test clock.
        plat::TestClock::set(1000000000, 5000);
        openApp();
        if (!app->parameters)
            app->parameters = new Properties;
    }
    void TearDown() override
    {
        // The manager keeps a pointer to the application's trigger, so it is deleted before the
        // base class tears down. A test that never called load deletes a null pointer here, which
        // does nothing.
        delete manager;
        manager = nullptr;
        plat::TestClock::clear();
        SkinAppRuntimeTest::TearDown();
    }
    void setParameter(const std::u16string& key, const std::u16string& value)
    {
        app->parameters->setProperty(String(key.c_str()), String(value.c_str()));
    }
    void setting(int n, const std::u16string& line)
    {
        // The key is plain ASCII, so it can be widened character by character: 3 gives "dmap[3]".
        std::string key = "dmap[" + std::to_string(n) + "]";
        setParameter(std::u16string(key.begin(), key.end()), line);
    }
    // A new manager that reads the settings (and then only steps when the test fires it).
    void load()
    {
        delete manager;
        manager = new MDMapManager;
        manager->loadSettings(app, nullptr);
        // theTrigger stays null when the settings gave no entry, and then there is nothing to
        // register.
        if (manager->theTrigger)
            app->getTrigger()->registerClient(manager, false);
    }
    void fire()
    {
        // The tick runs under the trigger's client lock, so it cannot overlap other code that
        // holds this lock.
        Mutex& held = app->getTrigger()->getClientLock();
        held.lock();
        manager->onTrigger();
        held.unlock();
    }
    // The ids come in the entry's own layer order, so the expected lists check the order as well.
    std::vector<int> layers(MDMapEntry* e, bool visible)
    {
        std::vector<int> ids;
        for (int i = 0; i < e->layerCount(); i++)
            if (e->layerAt(i)->visible == visible)
                ids.push_back(e->layerAt(i)->layerId);
        return ids;
    }

    MDMapManager* manager = nullptr;
};

TEST_F(MDMapManagerTest, AllTwentyKeysAreTriedAndAGapDoesNotStopTheReading)
{
    setting(3, u"node|three|0|1");
    setting(19, u"node|nineteen|0|0");
    // Keys run from 0 to 19, so this one lies just past the end and must leave no entry.
    setting(20, u"node|twenty|0|0");
    load();
    ASSERT_EQ(2, manager->entryCount());
    EXPECT_EQ(u"three", text(manager->entryAt(0)->mapName));
    EXPECT_EQ(u"nineteen", text(manager->entryAt(1)->mapName));
    // Ids follow the order in which entries are made, not the key numbers: keys 3 and 19 get 1975
    // and 1976.
    EXPECT_EQ(1975, manager->entryAt(0)->id);
    EXPECT_EQ(1976, manager->entryAt(1)->id);
    EXPECT_EQ(nullptr, manager->entryAt(2));
    EXPECT_EQ(nullptr, manager->findEntry(String(u"twenty")));
}

TEST_F(MDMapManagerTest, ATrafficLineGivesAnOpenEntryWithoutNodeAndItsTwoVisibleLayers)
{
    setting(0, u"node|traffic|0|1|1|0|0|5|7");
    load();
    ASSERT_EQ(1, manager->entryCount());
    MDMapEntry* e = manager->entryAt(0);
    EXPECT_EQ(u"", text(e->nodeName));
    EXPECT_EQ(u"traffic", text(e->mapName));
    EXPECT_EQ(u"traffic", text(manager->fullName(e)));
    EXPECT_TRUE(e->enabled);
    EXPECT_EQ(0, e->updateInterval);
    // The entry keeps its interval of 0, but the manager's period becomes 1 second, which
    // getInterval gives in milliseconds.
    EXPECT_EQ(1, manager->getTriggerInterval());
    EXPECT_EQ(1000, manager->getInterval());
    EXPECT_EQ(std::vector<int>({5, 7}), layers(e, true));
    EXPECT_EQ(0, e->layerAt(0)->secondFlag);
}

TEST_F(MDMapManagerTest, TheNameModePutsTheMapPrefixBeforeOrAfterTheName)
{
    // The "map" parameter supplies the prefix. Mode 0 leaves the name alone, 1 puts "base_" before
    // it and 2 puts "_base" after it.
    setParameter(u"map", u"base");
    setting(0, u"a|x|0");
    setting(1, u"b|y|1");
    setting(2, u"c|z|2");
    load();
    EXPECT_EQ(u"base", text(manager->getMapPrefix()));
    EXPECT_EQ(u"x", text(manager->fullName(manager->findEntry(String(u"x")))));
    EXPECT_EQ(u"base_y", text(manager->fullName(manager->findEntry(String(u"y")))));
    EXPECT_EQ(u"z_base", text(manager->fullName(manager->findEntry(String(u"z")))));
}

TEST_F(MDMapManagerTest, TheTriggerPeriodIsTheCommonDivisorOfTheUpdateIntervals)
{
    // With 12, 18 and 8 the divisor goes from 12 to 6 and then to 2. An interval of 0 brings the
    // period down to 1, whether it comes first or last.
    const struct Row {
        std::vector<std::u16string> lines;
        int seconds;
    } rows[] = {
        {{u"a|m1|0|0|0|0|30", u"b|m2|0|0|0|0|45"}, 15},
        {{u"a|m1|0|0|0|0|30"}, 30},
        {{u"a|m1|0|0|0|0|12", u"b|m2|0|0|0|0|18", u"c|m3|0|0|0|0|8"}, 2},
        {{u"a|m1|0|0|0|0|30", u"b|m2|0|0|0|0|0"}, 1},
        {{u"a|m1|0|0|0|0|0", u"b|m2|0|0|0|0|40"}, 1},
        {{u"a|m1|0|0|0|0|7", u"b|m2|0|0|0|0|7"}, 7},
    };
    for (const Row& row : rows) {
        // Fresh properties for each row, because a row with one line would otherwise still find
        // the dmap[1] of the row before.
        delete app->parameters;
        app->parameters = new Properties;
        for (size_t i = 0; i < row.lines.size(); i++)
            setting(static_cast<int>(i), row.lines[i]);
        load();
        EXPECT_EQ(row.seconds, manager->getTriggerInterval()) << row.lines.size() << " lines, " << row.seconds;
    }
    delete manager;
    manager = new MDMapManager;
    EXPECT_EQ(0, manager->getTriggerInterval()) << "no entry, no period";
}

TEST_F(MDMapManagerTest, ALineWithAnUpdateIntervalOf600SecondsIsRefusedAndTheNextKeyRead)
{
    setting(0, u"a|slow|0|1|1|0|600|5");
    setting(1, u"b|fast|0|1|1|0|60|6");
    load();
    ASSERT_EQ(1, manager->entryCount());
    EXPECT_EQ(u"fast", text(manager->entryAt(0)->mapName));
    EXPECT_EQ(60, manager->getTriggerInterval());
    EXPECT_NE(std::string::npos, logText().find("MDMMSettingParser refuses update interval 600")) << logText();
}

TEST_F(MDMapManagerTest, NodesAreCountedAndSwitchedByName)
{
    setting(0, u"Traffic|jams|0|1|1|0|0|5");
    setting(1, u"Traffic|works|0|0|0|0|0|8|9");
    setting(2, u"Weather|rain|0|0|0|0|0|3");
    load();
    EXPECT_EQ(1, manager->countEnabled(String(u"Traffic")));
    EXPECT_EQ(0, manager->countEnabled(String(u"Weather")));
    // -1 tells an unknown node from a known one with nothing enabled, which gives 0.
    EXPECT_EQ(-1, manager->countEnabled(String(u"Ski")));

    // The last argument true also shows the layers: 8 and 9 of "works" were hidden by its line and
    // are visible afterwards.
    EXPECT_TRUE(manager->setEnabled(String(u"Traffic"), true, true));
    EXPECT_EQ(2, manager->countEnabled(String(u"Traffic")));
    MDMapEntry* works = manager->findEntry(String(u"works"));
    EXPECT_EQ(std::vector<int>({8, 9}), layers(works, true));

    EXPECT_TRUE(manager->setEnabled(String(u"Weather"), true, false));
    EXPECT_EQ(std::vector<int>({3}), layers(manager->findEntry(String(u"rain")), false)) << "its layers unchanged";
    EXPECT_TRUE(manager->setEnabled(String(u"Traffic"), false, false));
    EXPECT_EQ(0, manager->countEnabled(String(u"Traffic")));
    EXPECT_FALSE(manager->setEnabled(String(u"Ski"), true, true));
}

TEST_F(MDMapManagerTest, TwoLinesOfOneMapShareItsEntryAndItsLayers)
{
    setting(0, u"Traffic|jams|0|1|1|0|30|5|6");
    // The second line finds the entry of "jams" and replaces its node and interval, but its
    // enabled 0 is not applied. Layer 6 stands in both lines and takes the later values, hidden
    // with the second flag set; layer 5 stays as it was.
    setting(1, u"Roads|jams|0|0|0|1|45|6|7");
    load();
    ASSERT_EQ(1, manager->entryCount());
    MDMapEntry* e = manager->entryAt(0);
    EXPECT_EQ(45, e->updateInterval);
    EXPECT_EQ(u"Roads", text(e->nodeName));
    EXPECT_TRUE(e->enabled) << "a reused entry keeps its state";
    EXPECT_EQ(std::vector<int>({5}), layers(e, true));
    EXPECT_EQ(std::vector<int>({6, 7}), layers(e, false));
    EXPECT_EQ(1, e->findLayer(6)->secondFlag);
    EXPECT_EQ(0, e->findLayer(5)->secondFlag);
    // The entry now holds 45, yet the 30 of the first line still counts in the divisor: 30 and 45
    // give 15.
    EXPECT_EQ(15, manager->getTriggerInterval());
}

TEST_F(MDMapManagerTest, ATickRestartsTheWatchOfTheFirstEntryWhoseIntervalRanOut)
{
    setting(0, u"a|m1|0|1|0|0|30");
    setting(1, u"b|m2|0|1|0|0|45");
    setting(2, u"c|m3|0|1|0|0|0");
    load();
    MDMapEntry* first = manager->entryAt(0);
    MDMapEntry* second = manager->entryAt(1);
    // At exactly 30000 ms the 30 second entry is not yet due, since the elapsed time has to exceed
    // the interval. At 46000 ms both entries are due and the first one takes the tick.
    plat::TestClock::advance(30000);
    fire();
    EXPECT_EQ(30000, first->lastUpdate.elapsed()) << "not yet beyond its interval";
    plat::TestClock::advance(16000);
    fire();
    EXPECT_EQ(0, first->lastUpdate.elapsed());
    EXPECT_EQ(46000, second->lastUpdate.elapsed()) << "one entry per tick";
    // The clock has not moved, so the first entry stands at 0 and this tick reaches the second.
    fire();
    EXPECT_EQ(0, second->lastUpdate.elapsed());
}

TEST_F(MDMapManagerTest, TheFirstEntryRegistersTheManagerAtTheApplicationsTrigger)
{
    MDMapManager m;
    EXPECT_EQ(10, m.threshold);
    EXPECT_TRUE(m.zoomFlag);
    m.loadSettings(app, nullptr);
    EXPECT_EQ(nullptr, m.theTrigger) << "no entry, no registration";
    // Adding the entry is what registers the manager, and its interval of 20 seconds sets the
    // period.
    m.addEntry(String(u"m"), 0, 20, false);
    EXPECT_EQ(app->getTrigger(), m.theTrigger);
    EXPECT_EQ(20000, m.getInterval());
}

TEST_F(MDMapManagerTest, LayerRecordsAreFoundOrMadeInTheNamedEntry)
{
    setParameter(u"map", u"base");
    // The second entry bears the name of the base map itself, which is why isCustomMap denies it
    // further down.
    setting(0, u"Traffic|jams|0|1|0|0|0|5");
    setting(1, u"Roads|base|0|0|1|1|0|6");
    load();
    const String jams(u"jams"), base(u"base"), none(u"none");
    MDMapEntry* owner = nullptr;
    // Without a name all entries are searched, and owner receives the entry that has the layer.
    // With a name the search stays inside that entry, so layer 6 is not found in "jams".
    EXPECT_NE(nullptr, manager->findLayer(6, nullptr, &owner));
    EXPECT_EQ(manager->findEntry(base), owner);
    EXPECT_EQ(nullptr, manager->findLayer(6, &jams));
    EXPECT_FALSE(manager->isLayerVisible(5));
    EXPECT_TRUE(manager->isLayerVisible(6));
    EXPECT_FALSE(manager->isLayerVisibleIn(6, jams));

    // Made in the named entry; the second flag kept when 2 is passed.
    MDMapLayer* made = manager->addLayer(9, true, 1, &jams);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made, manager->findEntry(jams)->findLayer(9));
    // A layer that exists already is updated and returned, not made a second time.
    EXPECT_EQ(made, manager->addLayer(9, false, 2, &jams));
    EXPECT_FALSE(made->visible);
    EXPECT_EQ(1, made->secondFlag);
    EXPECT_EQ(made, manager->setLayerVisibleCreate(9, nullptr, true)) << "found in any entry";
    EXPECT_TRUE(made->visible);
    EXPECT_EQ(nullptr, manager->addLayer(10, true, 0, nullptr)) << "no entry to make it in";
    EXPECT_EQ(nullptr, manager->addLayer(10, true, 0, &none));
    EXPECT_FALSE(manager->isLayerVisible(10));

    manager->showAllLayers(jams);
    EXPECT_TRUE(manager->isLayerVisibleIn(5, jams));
    manager->addLayer(7, false, 0, &base);
    // The node name "Roads" leads to the entry "base", whose layer 7 was just added hidden.
    manager->showAllLayersOfNode(String(u"Roads"));
    EXPECT_TRUE(manager->isLayerVisibleIn(7, base));

    EXPECT_TRUE(manager->isEnabled(jams));
    EXPECT_FALSE(manager->isEnabled(base));
    EXPECT_FALSE(manager->isEnabled(none));
    EXPECT_TRUE(manager->isCustomMap(manager->findEntry(jams)));
    EXPECT_FALSE(manager->isCustomMap(manager->findEntry(base)));
}

// A manager that notes the answers the map command component tells it.
class AnsweredManager : public MDMapManager {
public:
    // The mutex guards the list in case the answer arrives on another thread than the test's; seen
    // hands out a copy made under the same lock.
    void commandAnswered(int commandId, int code) override
    {
        std::lock_guard<std::mutex> held(mutex);
        answers.push_back({commandId, code});
    }
    std::vector<std::pair<int, int>> seen()
    {
        std::lock_guard<std::mutex> held(mutex);
        return answers;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> answers;
};

class MDMapManagerMrcTest : public MapletPanelFixture {
protected:
    void TearDown() override
    {
        // The component is still needed to take the handler off, so this comes before the panel
        // closes, and the manager is deleted only once it is detached.
        if (manager)
            mrc()->setEventHandler(manager, false);
        delete manager;
        manager = nullptr;
        closePanel();
        // The factory is deleted after the panel that was opened with it.
        delete factory;
        factory = nullptr;
        MapletPanelFixture::TearDown();
    }
    // Looked up afresh at each call; the result is null when the panel has no such child or it is
    // of another type.
    MRC* mrc() { return dynamic_cast<MRC*>(mapPanel->findChild(String(u"MRC"))); }

    MRCFactory* factory = nullptr;
    AnsweredManager* manager = nullptr;
};

TEST_F(MDMapManagerMrcTest, LoadingTheSettingsMakesTheManagerTheMapCommandComponentsEventHandler)
{
    extendSkin("C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=MRC\n");
    openApp();
    // The factory has to exist before the panel opens, so that the MRC named in the skin lines can
    // be made.
    factory = new MRCFactory(app);
    openPanel();
    ASSERT_NE(nullptr, mrc());
    // From here on the component steps only when told to, so the answer below comes from the event
    // call itself.
    stepOnlyByHand(mrc());
    manager = new AnsweredManager;
    manager->loadSettings(app, mrc());
    // A command that asks for an answer waits for the map (none is open): the component answers 2 at once.
    DeclarationRecord r;
    r.i32(u"answerCode", 13).i32(u"empty", 0).str(u"componentName", u"MRC");
    r.rec(u"RemoveMapObject", DeclarationRecord().strings(u"MapObjectIDs", {u"a"}));
    r.i32(u"commandID", 1975);
    VLKNamedRecord* record = new VLKNamedRecord(String(u"MLC"), r.descriptor(), true);
    r.fill(record);
    // The event is handed over with the skin's lock held, and the lock is given back before the
    // answers are read.
    mapPanel->skinRP->lock();
    mrc()->handleSkinEvent(13, mapPanel, 0, 0, false, record, nullptr);
    mapPanel->skinRP->unlock();
    // Exactly one answer is expected, carrying the commandID 1975 of the record and the code 2.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1975, 2}}), manager->seen());
}

}  // namespace
