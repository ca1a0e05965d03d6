// test-labels: threads
// The point-of-interest groups' choice on the road of the map commands: through the dynamic map manager's command
// API and the map service client to the map rendering component, whose dynamic maps come from the scripted map
// service; the layers of hidden groups are switched off there and those of shown groups on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mawt/Rectangle.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/PoiGroup.h"
#include "peloxmc/PoiGroupList.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/MRCPanelFixture.h"

namespace {

constexpr int POINTS = 77, LINES = 78, JAMS = 79;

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

// "Traffic" owns the point and line layers, "Jams" the jam layer, "Fuel" no layer at all.
const char16_t* const GROUPS = u"Traffic,t,1-2,77,78|Jams,j,3,79|Fuel,f,4";

class PoiGroupLayersTest : public MRCPanelFixture {
protected:
    void TearDown() override
    {
        if (manager && mrc())
            mrc()->setEventHandler(manager, false);
        delete manager;
        manager = nullptr;
        MRCPanelFixture::TearDown();
    }
    // The service's dynamic maps open on the component with every layer shown, as the manager's settings ask.
    void start()
    {
        openMrcPanel();
        service.dynamicMaps = {{u"city_traffic", 9, {layerOf(u"places", POINTS, 1), layerOf(u"roads", LINES, 3)}},
                               {u"jams", 10, {layerOf(u"jams", JAMS, 3)}}};
        connectClient();
        setParameter(u"map", u"city");
        const std::vector<std::u16string> lines = {u"traffic|traffic|1|1|1|0|0|77", u"traffic|traffic|1|1|1|0|0|78",
                                                   u"jams|jams|0|1|1|0|0|79"};
        for (size_t n = 0; n < lines.size(); n++) {
            std::string key = "dmap[" + std::to_string(n) + "]";
            setParameter(std::u16string(key.begin(), key.end()).c_str(), lines[n].c_str());
        }
        manager = new MDMapManager;
        manager->loadSettings(app, mrc(), client);
        if (manager->theTrigger)
            app->getTrigger()->registerClient(manager, false);
        manager->refresh();
        ASSERT_TRUE(until([&] { return forced(POINTS) && forced(LINES) && forced(JAMS); }));
    }
    template <class Check>
    bool until(Check check)
    {
        return within5s([&] {
            fire(mrc());
            return !mrc()->isOpeningMaps() && mrc()->getPendingCount() == 0 && check();
        });
    }
    bool forced(int typeId)
    {
        MRCPainter* p = mrc()->findLayerPainter(typeId);
        for (int i = 0; p && p->map && i < p->map->layerCount; i++)
            if (MRCPainter::getLayerId(p->map->layers[i]) == typeId)
                return p->isLayerForced(i);
        return false;
    }
    std::vector<bool> layers() { return {forced(POINTS), forced(LINES), forced(JAMS)}; }
    // Moves the view by a third of its width and answers the ids of the maps whose areas the service was asked
    // for for the moved view, once those of wanted have come and the canvas has drawn the view. Each move goes
    // further the same way, so an area that an earlier view asked for late never lies within the moved view.
    std::set<int> mapsAskedAfterAMove(const std::set<int>& wanted)
    {
        const size_t before = service.areas().size();
        MapTransform* view = new MapTransform(canvas());
        view->zoomBy(50);
        view->setCenter(view->centerX + ++moves * view->getVisibleRect()->width / 3, view->centerY);
        showView(view);
        std::unique_ptr<MapTransform> drawn(canvas()->getMapView());
        const Rectangle* shown = drawn->getVisibleRect();
        const int left = shown->x, top = shown->y, right = shown->x + shown->width, bottom = shown->y + shown->height;
        std::set<int> asked;
        auto collect = [&] {
            std::vector<mapservice::AskedArea> areas = service.areas();
            for (size_t i = before; i < areas.size(); ++i) {
                const mapservice::AskedArea& a = areas[i];
                if (a.left >= left && a.top >= top && a.right <= right && a.bottom <= bottom)
                    asked.insert(a.mapId);
            }
        };
        within5s([&] {
            fire(mrc());
            collect();
            return std::includes(asked.begin(), asked.end(), wanted.begin(), wanted.end());
        });
        settleCanvas();
        collect();
        return asked;
    }

    MDMapManager* manager = nullptr;
    int moves = 0;
};

// Each choice, applied in turn: the hidden groups' layers off, the shown groups' layers on, on the maps the service
// opened, so that after a move of the view the service is asked for the areas of the maps with layers on only; the
// stored value names the hidden groups.
TEST_F(PoiGroupLayersTest, TheChoiceSwitchesTheLayersOfTheServicesMaps)
{
    ASSERT_NO_FATAL_FAILURE(start());
    std::vector<std::u16string> opened = service.openedNames();
    EXPECT_NE(opened.end(), std::find(opened.begin(), opened.end(), u"city_traffic"));
    EXPECT_NE(opened.end(), std::find(opened.begin(), opened.end(), u"jams"));
    struct Row {
        const char* name;
        std::vector<bool> shown;
        std::vector<bool> layers;
        std::set<int> asked;
        const char16_t* stored;
    };
    // The service serves "city_traffic" as map 9 and "jams" as map 10.
    const Row rows[] = {
        {"jams hidden", {true, false, true}, {true, true, false}, {9}, u",Jams"},
        {"traffic and fuel hidden", {false, true, false}, {false, false, true}, {10}, u",Traffic,Fuel"},
        {"all shown", {true, true, true}, {true, true, true}, {9, 10}, u""},
    };
    ClientConfig config;
    PoiGroupList groups;
    groups.parse(String(GROUPS));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (int i = 0; i < groups.size(); ++i)
            groups.groupAt(i)->shown = r.shown[i];
        groups.applySelection(config, manager->getCommands());
        EXPECT_TRUE(until([&] { return layers() == r.layers; }));
        EXPECT_EQ(r.layers, layers());
        EXPECT_EQ(r.asked, mapsAskedAfterAMove(r.asked));
        ASSERT_NE(nullptr, config.getHideLayers());
        EXPECT_TRUE(config.getHideLayers()->equals(r.stored));
    }
}

} // namespace
