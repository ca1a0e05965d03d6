// Shared set-up of the maplet tests: an application serving the test skin's image, a root panel that records its
// repaints, a started canvas with the synthetic map and a maplet that owns them, and recorders of what the
// maplet hands to picked objects.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mapengine/CanvasTestSupport.h"
#include "mapengine/MapObjectPainter.h"
#include "mapplication/MApplication.h"
#include "maplet/MapLayer.h"
#include "maplet/Maplet.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/ObjectInfoProvider.h"
#include "maplet/ObjectPainter.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/InputStreamDictionary.h"
#include "mbase/Memory.h"
#include "mbase/System.h"
#include "mwt/SkinRP.h"
#include "platform/os/Clock.h"
#include "support/TestClockDriver.h"
#include "support/Text16.h"
#include "support/ToolkitRuntime.h"

namespace mapletfixture {

using namespace canvastest;

// Every getImage call reaches the application's own.
class CountingApp : public MApplication {
public:
    // Off the trigger before this part goes, as every application does: its thread calls the application's
    // overrides.
    ~CountingApp() override { leaveTrigger(); }
    ImageResource* getImage(const String& name, const String* suffix, bool withVariant, int reserved, int cells,
                            Request* request) override
    {
        calls++;
        return MApplication::getImage(name, suffix, withVariant, reserved, cells, request);
    }
    std::atomic<int> calls{0};
};

// Records the rectangles it is asked to repaint.
class RecordingPanel : public SkinRP {
public:
    explicit RecordingPanel(AppContext* app) : SkinRP(app) {}
    void repaint(const Rectangle& r) override { repaints.push_back(r); }
    std::vector<Rectangle> repaints;
};

// Serves the test skin's image strip under any name that holds "panel", each open passing a gate first.
class GatedSource : public InputStreamDictionary {
public:
    GatedSource(const std::string& bytes, Gate& gate) : bytes(bytes), gate(gate) {}
    InputStream* open(const String& name, Exception*&) override
    {
        gate.pass();
        if (name.indexOf(String(u"panel")) < 0)
            return nullptr;
        unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), copy);
        return new ByteArrayInputStream(copy, static_cast<int>(bytes.size()), true);
    }
    std::string bytes;
    Gate& gate;
};

// The map's painter: shows the road and point layers, finds every object of them around the pick point at
// level 1, and can hold the render thread at a gate while it draws.
class PickPainter : public MapEventListener {
public:
    void setMap(VLKPMap* m, MapCanvas*) override { map = m; }
    void getVisibleLayers(MapTransform*, unsigned char* flags) override
    {
        for (int i = 0; i < map->layerCount; i++)
            flags[i] = i != AREAS;
    }
    void paintMap(Graphics*, MapTransform*) override
    {
        if (gate)
            gate->pass();
    }
    bool pickObjects(VLKObjectCursor* cursor, MapTransform*, int level, int, int, int, VLKObject*& result) override
    {
        result = level == 1 ? cursor->next() : nullptr;
        return false;
    }
    VLKPMap* map = nullptr;
    Gate* gate = nullptr;
};

// A canvas object hit inside the 10 x 10 screen square at its (x, y).
class SquarePainter : public MapObjectPainter {
public:
    void paint(VLKObject*, int, MapTransform*, Graphics*) override {}
    bool hitTest(VLKObject* o, int, MapTransform*, int x, int y, int) override
    {
        return x >= o->x && x < o->x + 10 && y >= o->y && y < o->y + 10;
    }
};

// Texts by object id; records the modes asked.
class TextTable : public ObjectInfoProvider {
public:
    void getObjectInfo(int mode, VLKObject* object, String& text) override
    {
        modes.push_back(mode);
        text.clear();
        auto found = texts.find(object ? object->id : 0);
        if (found != texts.end())
            text = String(found->second.c_str());
    }
    std::map<int, std::u16string> texts;
    std::vector<int> modes;
};

// Records the events handed to objects; answers per event id.
class EventRecorder : public ObjectPainter {
public:
    struct Call {
        int id;
        int object;
        int x;
        int y;
        bool right;
        int clicks;
        int modifiers;
    };
    int handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool right, int clicks, int mods) override
    {
        calls.push_back({eventId, object ? object->id : 0, x, y, right, clicks, mods});
        auto found = answers.find(eventId);
        return found == answers.end() ? 0 : found->second;
    }
    // "504:7" per call, in order.
    std::vector<std::string> trail() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(std::to_string(c.id) + ":" + std::to_string(c.object));
        return out;
    }
    std::vector<Call> calls;
    std::map<int, int> answers;
};

class MapletTest : public ToolkitRuntimeTest {
protected:
    static constexpr int W = 240, H = 320;
    // The pick spot: a point and a road cross there.
    static constexpr int SPOT_X = 2048, SPOT_Y = 2048;

    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        root.write("app/skin/panel.gif", skinImage());
        System::setAppDirectory(String(u"\\app\\"));
        app = new CountingApp;
        panel = makePanel(app);
    }
    void TearDown() override
    {
        delete maplet;
        dropPanel();
        delete app;
        ToolkitRuntimeTest::TearDown();
    }
    // The panel registers with the application's trigger from its base's constructor, and leaves it only in its
    // base's destructor: the trigger must not call it while the subclass part is made or unmade.
    static RecordingPanel* makePanel(CountingApp* owner)
    {
        Mutex& clients = owner->getTrigger()->getClientLock();
        clients.lock();
        RecordingPanel* made = new RecordingPanel(owner);
        clients.unlock();
        return made;
    }
    void dropPanel()
    {
        if (!panel)
            return;
        Mutex& clients = app->getTrigger()->getClientLock();
        clients.lock();
        delete panel;
        clients.unlock();
        panel = nullptr;
    }
    void startPackages() override
    {
        ToolkitRuntimeTest::startPackages();
        UtilContext::create();
        VorlinkREPackage::init(0, String(u""), 1);
    }
    void stopPackages() override
    {
        VorlinkREPackage::deinit();
        UtilContext::destroy();
        ToolkitRuntimeTest::stopPackages();
    }

    static std::string skinImage()
    {
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mwt/skin/panel.gif", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The maplet over a canvas of W x H with the synthetic map (point 7 "Inn" and road 5 "High St" crossing at
    // the spot) as its open map; faces: whether the map's entry carries the handler and the text table.
    void makeMaplet(bool start = true, bool faces = true)
    {
        map = makeMap();
        addPoint(map, 7, SPOT_X, SPOT_Y, "Inn");
        addRoad(map, 5, {{SPOT_X - 300, SPOT_Y}, {SPOT_X + 300, SPOT_Y}}, "High St", 256);
        texts.texts[7] = u"Inn";
        texts.texts[5] = u"High St";
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        painter = new PickPainter;
        entry = new MapletMapPainter(map, painter, nullptr, faces ? &handler : nullptr, faces ? &texts : nullptr);
        canvas->addMap(entry);
        repaints = new EventLog;
        canvas->repaintListener = repaints;
        if (start)
            canvas->start();
        maplet = new Maplet(canvas, panel, &canvasArea, app);
        maplet->map = map;
        maplet->painter = painter;
    }
    // A copy of the canvas's view at zoom and centre, owned by the caller.
    MapTransform* viewAt(int x, int y, double zoom = 20)
    {
        MapTransform* v = canvas->getMapView();
        v->setZoomPercent(zoom);
        v->setCenter(x, y);
        return v;
    }
    // Shows the view and waits until it is drawn.
    void show(MapTransform* v)
    {
        Request* drawn = new Request;
        canvas->setMapView(v, nullptr, drawn);
        ASSERT_TRUE(drawn->waitProcessed(20000));
        drawn->release();
    }
    // Deletes the maplet while another thread moves the test clock on, so that the destructor's bounded wait for a
    // canvas thread that will not stop gives up.
    void deleteMapletWhileTheClockRuns()
    {
        TestClockDriver clock(1000, 5);
        delete maplet;
        maplet = nullptr;
    }
    // A canvas object on top of everything, covering the screen point of the spot, with its own faces.
    void addFlag(ObjectPainter* flagHandler, ObjectInfoProvider* flagInfo)
    {
        flag.painter = &squares;
        flag.objectHandler = flagHandler;
        flag.infoProvider = flagInfo;
        flag.x = W / 2 - 5;
        flag.y = H / 2 - 5;
        int top = 0;
        canvas->addObject(&flag, &top, 1);
    }

    CountingApp* app = nullptr;
    RecordingPanel* panel = nullptr;
    Rectangle canvasArea{5, 40, W, H};
    Maplet* maplet = nullptr;
    MapCanvas* canvas = nullptr;
    VLKPMap* map = nullptr;
    PickPainter* painter = nullptr;
    MapletMapPainter* entry = nullptr;
    EventLog* repaints = nullptr;
    EventRecorder handler;
    TextTable texts;
    SquarePainter squares;
    MapLayer flag;
};

}  // namespace mapletfixture
