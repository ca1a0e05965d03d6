// Shared set-up of the map canvas tests: the runtime with the map engine package, a small synthetic vector map
// (areas, named roads, named points) built from packed records, and recorders of canvas events.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MapTestData.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/VorlinkREPackage.h"
#include "mawt/Toolkit.h"
#include "mutil/Listener.h"
#include "mutil/Request.h"
#include "mutil/UtilContext.h"
#include "platform/display/Display.h"
#include "support/LoggedRuntimeTest.h"

namespace canvastest {

using Points = std::vector<std::pair<int, int>>;

// Layer numbers of the synthetic map.
enum { AREAS = 0, ROADS = 1, POINTS = 2 };

// A map read from the description of shape, its object ids fixed.
inline VLKPMap* mapOf(const maptest::MapShape& shape)
{
    VLKPMap* map = new VLKPMap();
    EXPECT_TRUE(maptest::readShape(map, shape));
    return map;
}

// A 4096 x 4096 raster near 50 degrees north with an area, a road and a point layer; roads carry a name and a
// width in 1/256 pixel, points a name.
inline VLKPMap* makeMap()
{
    maptest::MapShape shape;
    shape.originX = 600;
    shape.originY = 3000;
    shape.scaleX = 0.0005;
    shape.scaleY = 0.0005;
    shape.layers = {{"areas", 10, 2, {MGenericDescriptor::INT}},
                   {"roads", 10, 2, {MGenericDescriptor::STRING, MGenericDescriptor::INT}},
                   {"points", 10, 1, {MGenericDescriptor::STRING}}};
    return mapOf(shape);
}

// A view of the canvas's map zoomed to a quarter and tilted far enough to have several distance bands; bands is
// their count. No band is left selected.
inline MapView* tiltedView(MapCanvas* canvas, int& bands)
{
    MapView* view = new MapView(canvas);
    view->zoomBy(25);
    view->setRotationX(1.0, -2);
    view->selectBand(0);
    bands = view->selectBand(-1);
    return view;
}

inline void addArea(VLKPMap* map, int id, const Points& ring, int colour)
{
    std::string a;
    maptest::put32(a, colour);
    maptest::Lists lists({maptest::lineRecord(id, ring, a)}, {});
    map->updateLayer(lists.lists, AREAS);
}

inline void addRoad(VLKPMap* map, int id, const Points& line, const std::string& name, int width)
{
    std::string a;
    maptest::putString(a, name);
    maptest::put32(a, width);
    maptest::Lists lists({maptest::lineRecord(id, line, a)}, {});
    map->updateLayer(lists.lists, ROADS);
}

inline void addPoint(VLKPMap* map, int id, int x, int y, const std::string& name)
{
    std::string a;
    maptest::putString(a, name);
    maptest::Lists lists({maptest::pointRecord(id, x, y, a)}, {});
    map->updateLayer(lists.lists, POINTS);
}

// Every notification, as (code, five values), and the thread that sent it.
class EventLog : public Listener {
public:
    int notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        calls.push_back({w1, w2, w3, w4, w5, w6});
        changed.notify_all();
        return answer;
    }
    std::vector<std::vector<MWORD>> codes(MWORD code)
    {
        std::lock_guard<std::mutex> hold(mutex);
        std::vector<std::vector<MWORD>> out;
        for (auto& c : calls)
            if (c[0] == code)
                out.push_back(c);
        return out;
    }
    size_t count(MWORD code) { return codes(code).size(); }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<MWORD>> calls;
    int answer = 0;
};

// Holds the render thread inside its next draws until opened.
class Gate {
public:
    void close()
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = false;
    }
    void release()
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        changed.notify_all();
    }
    // Called on the render thread: says it has arrived, then waits for the gate.
    void pass()
    {
        std::unique_lock<std::mutex> hold(mutex);
        arrived++;
        changed.notify_all();
        changed.wait(hold, [this] { return open; });
        left++;
    }
    // Waits until the render thread has arrived n times in all.
    bool waitArrived(int n)
    {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::seconds(20), [&] { return arrived >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int arrived = 0;
    // Passes that went on through the gate; read by the test without the mutex.
    std::atomic<int> left{0};
};

// A runtime with the toolkit (images), the map engine package and one synthetic map on a canvas of 240 x 320.
class CanvasRuntimeTest : public LoggedRuntimeTest {
protected:
    static constexpr int W = 240, H = 320;

    void startPackages() override
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 24, 192});
        UtilContext::create();
        Toolkit::init(0);
        VorlinkREPackage::init(0, String(u""), 1);
    }
    void stopPackages() override
    {
        VorlinkREPackage::deinit();
        Toolkit::deinit();
        UtilContext::destroy();
    }
    void TearDown() override
    {
        dropCanvas();
        delete map;
        LoggedRuntimeTest::TearDown();
    }
    // Canvas with the map attached (the painter given), started, of W x H.
    void makeCanvas(MapEventListener* painter, bool start = true)
    {
        map = makeMap();
        attachCanvas(painter, W, H, start);
    }
    // Canvas of w x h with the fixture's map attached (the painter given), started unless told otherwise.
    void attachCanvas(MapEventListener* painter, int w, int h, bool start)
    {
        canvas = new MapCanvas(nullptr);
        canvas->repaintListener = &repaints;
        canvas->setSize(w, h, 0x7FFFFFFF, 0x7FFFFFFF);
        entry = new MapPainterBase(map, painter, nullptr);
        canvas->addMap(entry);
        if (start)
            canvas->start();
    }
    // Deletes the canvas, then the map's entry (with what it owns); the map stays.
    void dropCanvas()
    {
        delete canvas;
        canvas = nullptr;
        delete entry;
        entry = nullptr;
    }
    // Sets a copy of the current view (changed by change) and waits until it is drawn; answers the status.
    template <class Change>
    int showView(Change change)
    {
        MapTransform* v = canvas->getMapView();
        change(v);
        Request* r = new Request();
        canvas->setMapView(v, nullptr, r);
        bool done = r->waitProcessed(20000);
        int status = done ? r->status : -99;
        r->release();
        return status;
    }
    int redraw()
    {
        return showView([](MapTransform*) {});
    }

    VLKPMap* map = nullptr;
    MapPainterBase* entry = nullptr;
    MapCanvas* canvas = nullptr;
    EventLog repaints;
};

}  // namespace canvastest
