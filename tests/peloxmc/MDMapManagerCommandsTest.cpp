// test-labels: threads
// The dynamic map manager's commands on the road they travel: through its map command API and the map service
// client to the map rendering component, which opens and closes the maps on the scripted map service and switches
// their layers; and the component's view reports reaching the manager by its threshold and zoom flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "peloxmc/MDMapEntry.h"
#include "peloxmc/MDMapLayer.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/MRCPanelFixture.h"

namespace {

constexpr int POINTS = 77, LINES = 78, JAMS = 79;

// A layer of the type id with one object (a place or a line), drawn up to 100000 metres per pixel.
mapservice::ServedLayer layerOf(const char16_t* name, int typeId, int type)
{
    mapservice::ServedLayer layer;
    layer.name = name;
    layer.type = type;
    layer.textFirst = true;
    layer.record = {100000, 0, 300, typeId, 0, 0, 0, 0, 3};
    layer.objects = {{{{2000, 2000}, {2100, 2000}}, 1, u"one"}};
    if (type == 1)
        layer.objects[0].points.resize(1);
    return layer;
}

// The manager tells the views it is given.
class ViewCountingManager : public MDMapManager {
public:
    void viewChanged(int, int, int, int, double, bool) override { views++; }
    std::atomic<int> views{0};
};

class MDMapManagerCommandsTest : public MRCPanelFixture {
protected:
    void TearDown() override
    {
        if (manager && mrc())
            mrc()->setEventHandler(manager, false);
        delete manager;
        manager = nullptr;
        MRCPanelFixture::TearDown();
    }
    // The panel connected to the service, which serves the base map "city" and the dynamic maps "city_traffic"
    // (point and line layers) and "jams"; the manager loaded with the settings lines, its client given or not.
    void start(const std::vector<std::u16string>& lines, bool withClient = true)
    {
        openMrcPanel();
        service.dynamicMaps = {{u"city_traffic", 9, {layerOf(u"places", POINTS, 1), layerOf(u"roads", LINES, 3)}},
                               {u"jams", 10, {layerOf(u"jams", JAMS, 3)}}};
        connectClient();
        setParameter(u"map", u"city");
        for (size_t n = 0; n < lines.size(); n++) {
            std::string key = "dmap[" + std::to_string(n) + "]";
            setParameter(std::u16string(key.begin(), key.end()).c_str(), lines[n].c_str());
        }
        baseOpens = service.openedNames().size();
        manager = new ViewCountingManager;
        manager->loadSettings(app, mrc(), withClient ? client : nullptr);
        if (manager->theTrigger)
            app->getTrigger()->registerClient(manager, false);
    }
    // Steps the component until check holds, the maps asked for are open and the commands held meanwhile ran.
    template <class Check>
    bool until(Check check)
    {
        return within5s([&] {
            fire(mrc());
            return !mrc()->isOpeningMaps() && mrc()->getPendingCount() == 0 && check();
        });
    }
    bool open(const char16_t* name) { return mrc()->findDynamicMap(String(name)) != nullptr; }
    // Whether the layer of that type id is switched on in the dynamic map that has it.
    bool forced(int typeId)
    {
        MRCPainter* p = mrc()->findLayerPainter(typeId);
        for (int i = 0; p && p->map && i < p->map->layerCount; i++)
            if (MRCPainter::getLayerId(p->map->layers[i]) == typeId)
                return p->isLayerForced(i);
        return false;
    }
    // The maps opened on the service since the manager was loaded (the base map comes before).
    std::vector<std::u16string> sentOpens()
    {
        std::vector<std::u16string> names = service.openedNames();
        return std::vector<std::u16string>(names.begin() + std::min(baseOpens, names.size()), names.end());
    }

    ViewCountingManager* manager = nullptr;
    size_t baseOpens = 0;
};

// Enabled "traffic" (named after the base map, layer 77 shown, 78 hidden), disabled "jams" (layer 79 hidden) and
// the base map itself, enabled.
const std::vector<std::u16string> THREE_MAPS = {u"traffic|traffic|1|1|1|0|0|77", u"traffic|traffic|1|1|0|0|0|78",
                                                u"jams|jams|0|0|0|0|0|79", u"node|city|0|1"};

// Enabled maps are closed and opened, disabled ones opened and closed; then the layers follow their flags. The base
// map is never sent.
TEST_F(MDMapManagerCommandsTest, RefreshReopensTheEnabledMapsAndClosesTheOthersThenSwitchesTheirLayers)
{
    start(THREE_MAPS);
    manager->refresh();
    // "city_traffic" is not there to be closed yet; "jams" is closed right after its opening.
    ASSERT_TRUE(until([&] { return service.closeCount() == 1 && forced(POINTS) && !forced(LINES); }));
    EXPECT_EQ((std::vector<std::u16string>{u"city_traffic", u"jams"}), sentOpens());
    EXPECT_TRUE(logged("cannot remove map: city_traffic ("));
    EXPECT_FALSE(forced(JAMS));

    // Again: now both maps are there, so each of their openings also closes them first (the component reopens a map
    // it has): "city_traffic" closed twice, "jams" closed, reopened and closed.
    manager->refresh();
    ASSERT_TRUE(until([&] { return sentOpens().size() == 4 && service.closeCount() == 5; }));
    ASSERT_TRUE(until([&] { return forced(POINTS) && !forced(LINES); }));
    EXPECT_EQ((std::vector<std::u16string>{u"city_traffic", u"jams", u"city_traffic", u"jams"}), sentOpens());
    EXPECT_FALSE(forced(JAMS));
}

// Entries of the base map and entries without a map name open or close nothing, not even a map "".
TEST_F(MDMapManagerCommandsTest, OnlyRealMapNamesAreSent)
{
    start({u"node|city|0|1", u"x||0|1"});
    manager->refresh();
    manager->setEnabled(String(u"x"), true, false);
    // Something after them that does reach the service.
    manager->addEntry(String(u"jams"), 0, 0, true);
    manager->applyEntryByName(String(u"jams"));
    ASSERT_TRUE(until([&] { return !sentOpens().empty(); }));
    EXPECT_EQ((std::vector<std::u16string>{u"jams"}), sentOpens());
    EXPECT_EQ(0, service.closeCount());
    EXPECT_FALSE(logged("cannot remove map:  ("));
}

// Switching by node opens the maps with their layers and closes them; single layers are sent when they change.
TEST_F(MDMapManagerCommandsTest, NodesAndLayersAreSwitchedOnTheComponent)
{
    start({u"traffic|traffic|1|0|1|0|0|77", u"traffic|traffic|1|0|0|0|0|78"});
    EXPECT_FALSE(manager->checkMapName(String(u"traffic")));
    EXPECT_TRUE(manager->setEnabled(String(u"traffic"), true, false));
    ASSERT_TRUE(until([&] { return open(u"city_traffic") && forced(POINTS) && !forced(LINES); }));
    EXPECT_TRUE(manager->checkMapName(String(u"traffic")));
    EXPECT_TRUE(manager->checkMapName(String(u"city_traffic"))) << "a name without entry is taken as it is";

    manager->setLayerVisible(LINES, true);
    ASSERT_TRUE(until([&] { return forced(LINES); }));
    manager->setLayerVisible(POINTS, false);
    ASSERT_TRUE(until([&] { return !forced(POINTS); }));
    // A flag set without sending reaches the component with the layer's update.
    manager->setLayerVisibleCreate(POINTS, nullptr, true);
    manager->updateLayerById(String(u"traffic"), POINTS);
    ASSERT_TRUE(until([&] { return forced(POINTS); }));
    // A removed visible layer is switched off first.
    manager->removeLayer(LINES);
    ASSERT_TRUE(until([&] { return !forced(LINES); }));
    EXPECT_EQ(nullptr, manager->findLayer(LINES, nullptr));

    EXPECT_TRUE(manager->setEnabled(String(u"traffic"), false, false));
    ASSERT_TRUE(until([&] { return service.closeCount() == 1 && !forced(POINTS); }));
    EXPECT_FALSE(manager->setEnabled(String(u"nowhere"), true, false));
}

// A map opened under its full name is closed under it when its entry is removed.
TEST_F(MDMapManagerCommandsTest, ARemovedEntryClosesTheMapOfItsFullName)
{
    start({u"traffic|traffic|1|1|1|0|0|77"});
    manager->applyEntryByName(String(u"traffic"));
    ASSERT_TRUE(until([&] { return open(u"city_traffic"); }));
    manager->removeEntry(String(u"traffic"));
    EXPECT_EQ(nullptr, manager->findEntry(String(u"traffic")));
    ASSERT_TRUE(until([&] { return service.closeCount() == 1 && !forced(POINTS); }));
    EXPECT_FALSE(logged("cannot remove map: traffic"));
    manager->removeEntry(String(u"traffic"));
}

// Only with a connected client: the entry is switched and sent.
TEST_F(MDMapManagerCommandsTest, SwitchingIfOnlineNeedsAConnectedClientAndAnEntry)
{
    start({u"jams|jams|0|0|0|0|0|79"});
    EXPECT_FALSE(manager->setEnabledIfOnline(String(u"nowhere"), true, true));
    EXPECT_TRUE(manager->setEnabledIfOnline(String(u"jams"), true, true));
    ASSERT_TRUE(until([&] { return open(u"jams") && forced(JAMS); }));
    EXPECT_TRUE(manager->isLayerVisible(JAMS));
}

TEST_F(MDMapManagerCommandsTest, WithoutAClientNothingCountsAsOnline)
{
    start({u"jams|jams|0|0|0|0|0|79"}, false);
    EXPECT_FALSE(manager->setEnabledIfOnline(String(u"jams"), true, true));
    EXPECT_FALSE(manager->isEnabled(String(u"jams")));
}

// An object of the entry's open dynamic map is found by its id, the map's layers searched in order, as an object of
// the caller's; no open map, no entry or an id the map does not hold give none.
TEST_F(MDMapManagerCommandsTest, ObjectsOfAnOpenDynamicMapAreFoundByTheirIds)
{
    start({u"traffic|traffic|1|1|1|0|0|77", u"traffic|traffic|1|1|1|0|0|78", u"jams|jams|0|0"});
    // A second line, so that the line layer holds an object beyond the place layer's.
    service.dynamicMaps[0].layers[1].objects.push_back({{{2050, 2200}, {2150, 2200}}, 2, u"two"});
    MDMapEntry* traffic = manager->findEntry(String(u"traffic"));
    ASSERT_NE(nullptr, traffic);
    EXPECT_EQ(nullptr, manager->findDmapObject(traffic, 0)) << "the map is not open yet";
    manager->applyEntryByName(String(u"traffic"));
    ASSERT_TRUE(until([&] { return open(u"city_traffic") && forced(POINTS) && forced(LINES); }));
    VLKPMap* map = mrc()->findDynamicMap(String(u"city_traffic"));

    // What the map holds, walked by a cursor over each layer once the canvas has asked for the areas.
    struct Held {
        int layer, id, x, y;
        std::u16string label;
    };
    std::vector<Held> held;
    auto walk = [&] {
        held.clear();
        map->mapLock.lock();
        std::unique_ptr<VLKObjectCursor> cursor(map->createCursor());
        for (int i = 0; i < map->layerCount; i++) {
            cursor->init(map->layers[i], nullptr, 0, 0);
            while (VLKObject* o = cursor->next()) {
                String label;
                o->getString(0, label);
                held.push_back({i, o->id, o->x, o->y, std::u16string(label.c_str(), label.length())});
            }
        }
        map->mapLock.unlock();
        return held.size() == 3;
    };
    ASSERT_TRUE(until(walk));

    int unknown = 1;
    for (const Held& h : held) {
        unknown = std::max(unknown, h.id + 1);
        // The first layer that has the id is the one whose object answers.
        const Held* first = &h;
        for (const Held& other : held)
            if (other.id == h.id && other.layer < first->layer)
                first = &other;
        std::unique_ptr<VLKObject> found(manager->findDmapObject(traffic, h.id));
        ASSERT_NE(nullptr, found) << h.id;
        map->mapLock.lock();
        String label;
        found->getString(0, label);
        EXPECT_EQ(first->id, found->id);
        EXPECT_EQ(map->layers[first->layer], found->layer);
        EXPECT_EQ(first->x, found->x);
        EXPECT_EQ(first->y, found->y);
        EXPECT_EQ(first->label, std::u16string(label.c_str(), label.length()));
        map->mapLock.unlock();
    }
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [](const Held& h) { return h.label == u"two"; }));
    EXPECT_EQ(nullptr, manager->findDmapObject(traffic, unknown));
    EXPECT_EQ(nullptr, manager->findDmapObject(manager->findEntry(String(u"jams")), 0)) << "jams is not open";
    EXPECT_EQ(nullptr, manager->findDmapObject(nullptr, 0));
}

// A view moved by (dx, dy) map units from the canvas's current one, or zoomed by percent (100: not zoomed).
void move(MapCanvas* canvas, int dx, int dy, int percent)
{
    MapTransform* view = canvas->getMapView();
    view->setCenter(view->centerX + dx, view->centerY + dy);
    if (percent != 100)
        view->zoomBy(percent);
    Request* drawn = canvas->setMapView(view, nullptr, new Request());
    if (drawn) {
        drawn->waitProcessed(5000);
        drawn->release();
    }
}

// The manager follows the view from 10 pixels on and at every zoom step.
TEST_F(MDMapManagerCommandsTest, TheComponentTellsTheManagerOfZoomStepsButNotOfSmallPans)
{
    start({u"jams|jams|0|0"});
    ASSERT_EQ(static_cast<MRCEventHandler*>(manager), mrc()->getEventHandler());
    move(canvas(), 0, 0, 100);
    canvas()->repaint(nullptr);
    ASSERT_TRUE(within5s([&] { return manager->views.load() >= 1; }));
    const int before = manager->views.load();
    MapTransform* view = canvas()->getMapView();
    const int fivePixels = view->screenToMapLength(5);
    delete view;
    ASSERT_GT(fivePixels, 0);
    move(canvas(), fivePixels, 0, 100);
    move(canvas(), 0, 0, 50);
    ASSERT_TRUE(within5s([&] { return manager->views.load() == before + 1; }));
    move(canvas(), 3 * fivePixels, 0, 100);
    ASSERT_TRUE(within5s([&] { return manager->views.load() == before + 2; }));
}

// A closed dynamic map's records are no longer the service's: its objects are not answered until it is open again.
TEST_F(MDMapManagerCommandsTest, AClosedDynamicMapAnswersNoObjects)
{
    start({u"traffic|traffic|1|1|1|0|0|77"});
    MDMapEntry* traffic = manager->findEntry(String(u"traffic"));
    ASSERT_NE(nullptr, traffic);
    manager->applyEntryByName(String(u"traffic"));
    ASSERT_TRUE(until([&] { return open(u"city_traffic"); }));
    // The id of the place, once the canvas has asked for the areas.
    VLKPMap* map = mrc()->findDynamicMap(String(u"city_traffic"));
    int id = -1;
    ASSERT_TRUE(until([&] {
        map->mapLock.lock();
        std::unique_ptr<VLKObjectCursor> cursor(map->createCursor());
        cursor->init(map->layers[0], nullptr, 0, 0);
        if (VLKObject* o = cursor->next())
            id = o->id;
        map->mapLock.unlock();
        return id >= 0;
    }));
    auto answers = [&] { return std::unique_ptr<VLKObject>(manager->findDmapObject(traffic, id)) != nullptr; };
    EXPECT_TRUE(answers());

    EXPECT_TRUE(manager->setEnabled(String(u"traffic"), false, false));
    ASSERT_TRUE(until([&] { return service.closeCount() == 1 && !forced(POINTS); }));
    EXPECT_FALSE(answers());

    EXPECT_TRUE(manager->setEnabled(String(u"traffic"), true, false));
    ASSERT_TRUE(until([&] { return map->infoRead.load() && forced(POINTS); }));
    // A changed view asks for the reopened map's areas.
    move(canvas(), 0, 0, 50);
    move(canvas(), 0, 0, 200);
    EXPECT_TRUE(until(answers));
}

}  // namespace
