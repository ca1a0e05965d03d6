// Test fixture for the map widgets: the test application with the map engine, and a map panel of the tests' own
// (240 x 295, the whole root panel) that owns a maplet over a started canvas with the synthetic map and shows the
// canvas image. The panel's skin is written by each test; its map widgets are made by their class names.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "mapengine/CanvasTestSupport.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/VorlinkREPackage.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/Maplet.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/MultiPainter.h"
#include "maplet/PainterTestSupport.h"
#include "mbase/Properties.h"
#include "maplet/ViewAnimator3D.h"
#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mbase/System.h"
#include "mutil/Request.h"
#include "mwt/ClassFactory.h"
#include "mwtmaplet/M3DControl.h"
#include "mwtmaplet/MapMarker.h"
#include "mwtmaplet/MapletComponent.h"
#include "mwtmaplet/MapletPersistance.h"
#include "mwtmaplet/RotationSlider.h"
#include "mwtmaplet/Scalebar.h"
#include "mwtmaplet/ZoomSlider.h"
#include "support/SkinAppRuntime.h"

// Makes the map widgets by their package's class names.
class MapWidgetFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        const MCHAR* prefix = u"com.tarnwell.mwtmaplet.";
        if (!className.startsWith(prefix))
            return nullptr;
        String name = className.substring(String(prefix).length());
        if (name.equals(u"MapletPersistance"))
            return new MapletPersistance;
        if (name.equals(u"Scalebar"))
            return new Scalebar;
        if (name.equals(u"MapMarker"))
            return new MapMarker;
        if (name.equals(u"ZoomSlider"))
            return new ZoomSlider;
        if (name.equals(u"RotationSlider"))
            return new RotationSlider;
        if (name.equals(u"M3DControl"))
            return new M3DControl;
        return nullptr;
    }
};

// The map panel of the tests: the context of its widgets, and the canvas image under them. Its widgets go before
// the maplet (and with it the canvas) they registered with.
class TestMapPanel : public MapletComponent {
public:
    ~TestMapPanel() override
    {
        while (createdChildren.size() > 0)
            deleteChild(static_cast<MWTComponent*>(createdChildren.lastElement()));
        delete maplet;
    }
    void initSkin(MWTComponent* parentWidget, const String* skinName) override
    {
        panel = this;
        MapletComponent::initSkin(parentWidget, skinName);
    }
    void paint(Graphics& g) override
    {
        MWTComponent::paint(g);
        if (maplet && maplet->canvas)
            maplet->canvas->paint(&g);
    }
};

class MapWidgetTest : public SkinAppRuntimeTest {
protected:
    static constexpr int W = 240, H = 295;

    void startPackages() override
    {
        SkinAppRuntimeTest::startPackages();
        VorlinkREPackage::init(0, String(u""), 1);
    }
    void stopPackages() override
    {
        VorlinkREPackage::deinit();
        SkinAppRuntimeTest::stopPackages();
    }
    void TearDown() override
    {
        closePanel();
        SkinAppRuntimeTest::TearDown();
    }

    // The application and the map panel with the skin lines; withMap: the canvas has the synthetic map. Each
    // panel of a test gets a skin file of its own name, as skins once read are kept by name.
    // withPainter: the town map of the painter tests drawn by its layered painter instead.
    void openPanel(const std::string& lines, bool withMap = true, bool withPainter = false)
    {
        std::string skinFile = "mappanel" + std::to_string(++panelsOpened);
        root.write("app/skin/" + skinFile + ".prop", "IMAGE=none\n" + lines);
        openApp();
        app->registerFactory(&factory, true);
        canvas = new MapCanvas(nullptr);
        canvas->setSize(W, H, 0x7FFFFFFF, 0x7FFFFFFF);
        canvas->setListener(&canvasEvents, true);
        if (withMap && withPainter)
            addPainterMap();
        else if (withMap)
            addMap();
        canvas->start();
        panel->lock();
        mapPanel = new TestMapPanel;
        mapPanel->setName(String(u"MAP"));
        mapPanel->application = app;
        mapPanel->maplet = maplet = new Maplet(canvas, panel, &canvasArea, app);
        maplet->animator = new ViewAnimator3D;
        maplet->autoMode = new AutoModeController3D(canvas);
        // The maplet frees the map and its painter.
        maplet->map = painterMap;
        maplet->painter = painter;
        mapPanel->setLayer(1);
        mapPanel->home.set(0, 0, W, H);
        String skinName;
        for (char c : skinFile)
            skinName.append(MCHAR(c));
        mapPanel->initSkin(top, &skinName);
        top->addChild(mapPanel, -1);
        mapPanel->setVisible(true);
        panel->unlock();
        if (withMap)
            redraw();
        show();
    }
    void addMap()
    {
        map = canvastest::makeMap();
        canvas->addMap(new MapletMapPainter(map, nullptr, nullptr, nullptr, nullptr));
    }
    void addPainterMap()
    {
        map = painterMap = paintertest::makePainterMap();
        Properties* properties = paintertest::painterProperties();
        painter = new MultiPainter(nullptr, properties, String(u"symbols"), &points);
        delete properties;
        canvas->addMap(new MapletMapPainter(map, painter, nullptr, nullptr, nullptr));
    }
    void closePanel()
    {
        if (!mapPanel)
            return;
        canvas->setListener(&canvasEvents, false);
        panel->lock();
        delete mapPanel;
        mapPanel = nullptr;
        panel->unlock();
    }

    // A declared child of the map panel, created, shown and laid out.
    template <class T>
    T* make(const char16_t* name)
    {
        panel->lock();
        MWTComponent* w = mapPanel->findCreatedChild(String(name), true);
        if (w)
            w->setVisible(true);
        panel->unlock();
        return dynamic_cast<T*>(w);
    }
    // Deletes a created child of the map panel as the tree does.
    void destroy(MWTComponent* w)
    {
        panel->lock();
        mapPanel->deleteChild(w);
        panel->unlock();
    }

    // Hands view to the canvas and waits until it is drawn.
    void showView(MapTransform* view)
    {
        Request* drawn = new Request;
        canvas->setMapView(view, nullptr, drawn);
        ASSERT_TRUE(drawn->waitProcessed(20000));
        drawn->release();
    }
    // Draws the current view again and waits for it; a repaint that other work overtook is asked for again.
    void redraw()
    {
        for (int attempt = 0; attempt < 100; attempt++) {
            Request* drawn = new Request;
            canvas->repaint(drawn);
            ASSERT_TRUE(drawn->waitProcessed(20000));
            int status = drawn->status;
            drawn->release();
            if (status == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the canvas dropped every repaint";
    }
    // Waits until the canvas has drawn n times in all.
    bool waitDraws(int64_t n)
    {
        for (int i = 0; i < 2000 && canvas->getDrawCount() < n; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return canvas->getDrawCount() >= n;
    }
    // Repaints the panel and lets the loop show it.
    void show()
    {
        panel->repaint();
        pump();
    }
    // A 3D copy of the current view turned to tilt and heading.
    MapView* tiltedView(double tilt, double heading)
    {
        MapTransform* now = canvas->getMapView();
        MapView* v = new MapView(canvas);
        v->setCenter(now->centerX, now->centerY);
        v->setZoomPercent(now->getZoomPercent());
        v->setRotationX(tilt, -2);
        v->setRotationZ(heading);
        delete now;
        return v;
    }
    // Hands an event to the root panel as its peer does (on this, the UI thread).
    bool send(int id, int x, int y, int modifiers = 0, int clickCount = 0)
    {
        Event e(static_cast<Component*>(panel), System::currentTimeMillis(), id, x, y, 0, 0, modifiers);
        e.clickCount = clickCount;
        return panel->handleEvent(e);
    }
    // The position of a widget in the map panel.
    static void placeOf(MWTComponent* w, int& x, int& y)
    {
        x = y = 0;
        for (MWTComponent* c = w; c && c->parent; c = c->parent) {
            x += c->bounds.x;
            y += c->bounds.y;
        }
    }
    // The screen's colour at a point of the root panel as 0xRRGGBB.
    uint32_t colourAt(int x, int y)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        uint32_t p = pixel(r.left + x, r.top + y);
        return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    // Runs the application trigger's work for one client as the trigger does: its lock held.
    void fire(TriggerClient* client)
    {
        Mutex& lock = app->getTrigger()->getClientLock();
        lock.lock();
        client->onTrigger();
        lock.unlock();
    }

    MapWidgetFactory factory;
    int panelsOpened = 0;
    Rectangle canvasArea{0, 0, W, H};
    canvastest::EventLog canvasEvents;
    MapCanvas* canvas = nullptr;
    Maplet* maplet = nullptr;
    VLKPMap* map = nullptr;
    VLKPMap* painterMap = nullptr;
    MultiPainter* painter = nullptr;
    PointBuffer points;
    TestMapPanel* mapPanel = nullptr;
};
