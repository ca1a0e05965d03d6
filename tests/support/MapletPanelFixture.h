// Test fixture for the map panel: the test application of SkinAppRuntime with the map engine and the network
// started, the map panel's test skin (tests/data/mwtmaplet, skin folder "skins\test\") and a map panel filling the
// top left of the root widget; a test marker widget that records the skin events it receives; helpers that connect
// the panel's session holder to a peer, open a map and wait for the canvas to draw.
#pragma once

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VorlinkREPackage.h"
#include "maplet/Maplet.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/SessionHolder.h"
#include "mbase/Properties.h"
#include "mnet/MNET.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "mutil/TriggerClient.h"
#include "mwtmaplet/MapletPanel.h"
#include "platform/display/InputEvent.h"
#include "support/MapServiceScript.h"
#include "support/PainterFixture.h"
#include "support/SkinAppRuntime.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

// Map points compare and print by their coordinates in the tests.
inline bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace mappaneltest {

// The widget the test skin declares as "MAPMARKER": records the skin events and their arguments.
class TestMarker : public MWTComponent {
public:
    struct Seen {
        int id;
        int x;
        int y;
        std::u16string text;
    };
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == 900 || id == 901 || id == 902) {
            String* text = dynamic_cast<String*>(arg);
            std::lock_guard<std::mutex> held(seenLock);
            seen.push_back({id, x, y, text ? std::u16string(text->c_str()) : std::u16string()});
            return 1;
        }
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    std::vector<Seen> events()
    {
        std::lock_guard<std::mutex> held(seenLock);
        return seen;
    }
    std::mutex seenLock;
    std::vector<Seen> seen;
};

// Makes "test.widgets.TestMarker".
class MarkerFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.TestMarker") ? new TestMarker : nullptr;
    }
};

// A painter that shows no layer: the map entry exists, the canvas draws only its background.
class BlankPainter : public MapEventListener {
public:
    void getVisibleLayers(MapTransform*, unsigned char*) override {}
};

} // namespace mappaneltest

class MapletPanelFixture : public SkinAppRuntimeTest {
protected:
    // The panel's place in the root widget; the canvas lies 4 pixels inside on every side.
    static constexpr int PANEL_X = 0, PANEL_Y = 0, PANEL_W = 200, PANEL_H = 160;

    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        for (const char* name : {"skins/test/mappanel.prop", "skins/test/mappanel.gif"})
            root.write(std::string("app/") + name, mapFixture(name));
    }
    void TearDown() override
    {
        closePanel();
        SkinAppRuntimeTest::TearDown();
    }
    void startPackages() override
    {
        SkinAppRuntimeTest::startPackages();
        MNET::init();
        VorlinkREPackage::init(0, String(u""), 1);
    }
    void stopPackages() override
    {
        VorlinkREPackage::deinit();
        MNET::deinit();
        SkinAppRuntimeTest::stopPackages();
    }

    static std::string mapFixture(const std::string& name)
    {
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mwtmaplet/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Adds lines to the panel's skin before the panel is made.
    void extendSkin(const std::string& lines)
    {
        root.write("app/skins/test/mappanel.prop", mapFixture("skins/test/mappanel.prop") + lines);
    }
    // An application parameter, before the panel is made.
    void setParameter(const char16_t* key, const char16_t* value)
    {
        if (!app->parameters)
            app->parameters = new Properties;
        app->parameters->setProperty(String(key), String(value));
    }

    // The application, then the map panel in it (skin "mappanel"), shown and painted.
    void openPanel()
    {
        if (!app)
            openApp();
        app->registerFactory(&markers, true);
        setParameter(u"skin", u"test");
        panel->lock();
        for (int i = top->children.size() - 1; i >= 0; --i)
            static_cast<MWTComponent*>(top->children.elementAt(i))->setVisible(false);
        mapPanel = makePanel();
        mapPanel->setLayer(1);
        // Anchors that keep the bounds given here when the root lays its children out.
        mapPanel->setHAnchor(5);
        mapPanel->setVAnchor(5);
        String skin(u"mappanel");
        mapPanel->initSkin(top, &skin);
        top->addChild(mapPanel, -1);
        mapPanel->setBounds(PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
        mapPanel->setVisible(true);
        panel->unlock();
        show();
    }
    virtual MapletPanel* makePanel() { return new MapletPanel; }
    // The panel goes before the application: its destructor leaves the application's trigger and factories.
    void closePanel()
    {
        if (!mapPanel)
            return;
        // The panel leaves the threads that call it before any of its parts go.
        mapPanel->leaveThreads();
        panel->lock();
        top->removeChild(mapPanel);
        panel->unlock();
        delete mapPanel;
        mapPanel = nullptr;
        app->registerFactory(&markers, false);
    }
    void show()
    {
        panel->repaint();
        pump();
    }
    // Takes a client off the application's trigger, whose thread would otherwise step it between the test's own
    // steps; from then on only fire() steps it.
    void stepOnlyByHand(TriggerClient* client) { app->getTrigger()->registerClient(client, false); }
    // Runs a trigger client's step as the application's trigger does: its lock held.
    void fire(TriggerClient* client)
    {
        Mutex& lock = app->getTrigger()->getClientLock();
        lock.lock();
        client->onTrigger();
        lock.unlock();
    }

    // Connects the panel's session holder to the peer on 127.0.0.1, the panel listening to the session's traffic.
    bool connect(int port)
    {
        Request* slot = nullptr;
        mapPanel->sessionHolder->open(String(u"127.0.0.1"), port, String(u"user"), String(u"pw"), false,
                                      static_cast<Listener*>(mapPanel), nullptr, slot);
        const bool done = slot && slot->waitProcessed(5000) && slot->status == 0;
        if (slot)
            slot->release();
        return done;
    }
    // openMap, waited for at most 5 s; answers the request's status (1 when it did not complete).
    int open(const char16_t* name, int mode)
    {
        Request* request = mapPanel->openMap(String(name), nullptr, mode);
        const bool done = request->waitProcessed(5000);
        const int status = done ? request->status : 1;
        if (!done)
            request->setProcessed(1, nullptr);
        request->release();
        return status;
    }
    // Waits (at most 5 s, pumping) until the canvas has drawn more than `after` frames.
    bool waitDrawn(int64_t after)
    {
        for (int i = 0; i < 500; ++i) {
            pump();
            if (canvas()->getDrawCount() > after)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Hands the view to the canvas and waits until it has been drawn.
    void showView(MapTransform* view)
    {
        Request* drawn = canvas()->setMapView(view, nullptr, new Request());
        if (drawn) {
            drawn->waitProcessed(5000);
            drawn->release();
        }
        pump();
    }
    MapCanvas* canvas() { return mapPanel->maplet->canvas; }
    // Runs commands on a thread of their own while the canvas draws frame after frame; the commands start once the
    // first frame is asked for, so that they run beside the frames however the threads are scheduled. Answers the
    // number of frames the render thread finished.
    int64_t framesBeside(const std::function<void()>& commands)
    {
        std::promise<void> asked;
        std::future<void> firstFrame = asked.get_future();
        std::atomic<bool> done{false};
        std::thread client([&] {
            firstFrame.wait_for(std::chrono::seconds(5));
            commands();
            done = true;
        });
        int64_t drawn = 0;
        bool first = true;
        do {
            Request* frame = new Request();
            canvas()->repaint(frame);
            if (first)
                asked.set_value();
            first = false;
            if (frame->waitProcessed(5000))
                drawn++;
            frame->release();
        } while (!done.load());
        client.join();
        return drawn;
    }
    // Waits (at most 5 s) until the canvas has drawn every view handed to it so far. A repaint that finds other
    // work queued is dropped at once (status -1): it is asked again until one is drawn.
    bool settleCanvas()
    {
        return within5s([&] {
            Request* done = new Request();
            canvas()->repaint(done);
            const bool drawn = done->waitProcessed(5000) && done->status == 0;
            done->release();
            return drawn;
        });
    }

    // Screen positions of panel coordinates.
    int screenX(int x)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        return r.left + mapPanel->bounds.x + x;
    }
    int screenY(int y)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        return r.top + mapPanel->bounds.y + y;
    }
    void stylus(plat::InputEvent::Type type, int x, int y)
    {
        plat::injectStylus(type, screenX(x), screenY(y));
        pump();
    }
    // A stylus tap on the middle of w, a widget of the panel's tree.
    void tap(MWTComponent* w)
    {
        int x = w->bounds.width / 2, y = w->bounds.height / 2;
        for (MWTComponent* p = w; p && p != mapPanel; p = p->parent) {
            x += p->bounds.x;
            y += p->bounds.y;
        }
        stylus(plat::InputEvent::STYLUS_DOWN, x, y);
        stylus(plat::InputEvent::STYLUS_UP, x, y);
    }
    // The screen's colour at a point of the panel as 0xRRGGBB.
    uint32_t colourAt(int x, int y)
    {
        uint32_t p = pixel(screenX(x), screenY(y));
        return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    mappaneltest::TestMarker* marker()
    {
        return dynamic_cast<mappaneltest::TestMarker*>(mapPanel->findChild(String(u"MAPMARKER")));
    }

    // The test service (map "city_test" of version 3.7) on a peer, the panel connected to it.
    void startService()
    {
        service.mapName = u"city_test";
        peer.reset(new vorlinkpeer::Peer(vorlinkpeer::Transport::Compressed,
                                         [this](vorlinkpeer::Peer& p, const vorlinkpeer::Frame& f) {
                                             if ((f.id == 20004 && silentCloses) || (f.id == 20011 && silentOpens))
                                                 return;
                                             service.handle(p, f);
                                         }));
        ASSERT_TRUE(connect(peer->port()));
    }
    // The live map of the service on the canvas, drawn by a painter that shows no layer.
    void showBlankMap()
    {
        startService();
        ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
        Maplet* maplet = mapPanel->maplet;
        maplet->lock.lock();
        maplet->painter = new mappaneltest::BlankPainter;
        VLKPMap* map = maplet->map;
        MapEventListener* painter = maplet->painter;
        maplet->lock.unlock();
        const int64_t before = canvas()->getDrawCount();
        canvas()->addMap(new MapletMapPainter(map, painter, nullptr, nullptr, nullptr));
        canvas()->repaint(nullptr);
        ASSERT_TRUE(waitDrawn(before));
        ASSERT_TRUE(waitMapletView());
    }
    // The painter files of the map prefix "city" in the resource folder "res": the tests' painter property file
    // ("Version=3") and its symbol strip 0; the service's layers get the painter's numbers of water, main roads
    // and sights.
    void writePainterFiles()
    {
        root.write("app/res/city.prop", paintertest::painterPropertyText());
        const std::string strip = paintertest::makeSymbolStrip(root.path(), 0);
        ASSERT_FALSE(strip.empty());
        std::ifstream in(strip, std::ios::binary);
        root.write("app/res/symcity0.gif",
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        service.layers[0].number = paintertest::WATER;
        service.layers[1].number = paintertest::MAIN_ROADS;
        service.layers[2].number = paintertest::SIGHTS;
    }
    // The service's map opened in mode, painted by its layered painter, and drawn.
    void showServedMap(int mode)
    {
        writePainterFiles();
        startService();
        ASSERT_EQ(0, open(u"city_test", mode));
        const int64_t before = canvas()->getDrawCount();
        ASSERT_TRUE(mapPanel->openPainter(nullptr, nullptr));
        // The application shows a view of its own choosing; the tests draw the canvas's first view.
        canvas()->repaint(nullptr);
        ASSERT_TRUE(waitDrawn(before));
        ASSERT_TRUE(waitMapletView());
    }
    // Waits (at most 5 s) until the maplet has a copy of a drawn view.
    bool waitMapletView()
    {
        for (int i = 0; i < 500; ++i) {
            pump();
            Maplet* maplet = mapPanel->maplet;
            maplet->lock.lock();
            const bool has = maplet->view != nullptr;
            maplet->lock.unlock();
            if (has)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The map point under the panel point (x, y) in the canvas's current (target) view.
    Point mapPointAt(int x, int y)
    {
        MapTransform* view = canvas()->getMapView();
        int mx = 0, my = 0;
        view->screenToMap(x - mapPanel->canvasRect.x, y - mapPanel->canvasRect.y, mx, my);
        delete view;
        return Point(mx, my);
    }
    Point centre()
    {
        MapTransform* view = canvas()->getMapView();
        Point c(view->centerX, view->centerY);
        delete view;
        return c;
    }

    mappaneltest::MarkerFactory markers;
    MapletPanel* mapPanel = nullptr;
    mapservice::MapServiceScript service;
    std::unique_ptr<vorlinkpeer::Peer> peer;
    // The service leaves closes unanswered.
    std::atomic<bool> silentCloses{false};
    // The service leaves openings unanswered.
    std::atomic<bool> silentOpens{false};
};
