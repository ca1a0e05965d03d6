// test-labels: threads
// The map widgets in a real map panel showing a map served by the test service (drawn without layers), driven by the stylus and keys: the
// panel makes them by name, the scale bar shows the served map's scale and switches units, markers show and go,
// the zoom slider zooms and follows the keys, the last view comes back at start, the compass plate makes the map
// three-dimensional, and the panel goes with all of them.
#include <gtest/gtest.h>

#include <string>

#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/MapLayer.h"
#include "mwt/Button.h"
#include "mwt/MwtClassIds.h"
#include "mwtmaplet/M3DControl.h"
#include "mwtmaplet/MapMarker.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletPersistance.h"
#include "mwtmaplet/RotationSlider.h"
#include "mwtmaplet/Scalebar.h"
#include "mwtmaplet/ZoomSlider.h"
#include "support/ByteStrings.h"
#include "support/MapletPanelFixture.h"
#include "support/PythonBytes.h"
#include "support/Text16.h"

namespace {

// The widgets over the panel (200 x 160, its canvas 4 pixels inside).
const char* WIDGETS =
    "C_SCALE=com.tarnwell.mwtmaplet,Scalebar,#none,0,0,2\nR_SCALE=10,125,100,20\nF_SCALE_FONT=DejaVu Sans,0,10\n"
    "C_MAPMARKER=com.tarnwell.mwtmaplet,MapMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\nF_MARKER=DejaVu Sans,0,11\n"
    "R_COL_BG=0,255,255,0\nR_COL_OL=0,0,0,255\nR_COL_FONT=0,0,0,0\n"
    "C_ZOOM=com.tarnwell.mwtmaplet,ZoomSlider,#none,0,0,2\nR_ZOOM=170,30,20,100\n"
    "ZOOM_ARGS=THUMB,none,N,10,0,10,99\nR_THUMB_S0=0,0,8,8\n"
    "C_TURN=com.tarnwell.mwtmaplet,RotationSlider,#none,0,0,2\nR_TURN=140,30,20,100\n"
    "TURN_ARGS=THUMB,none,N,10,0,10,99\n"
    "C_TILTX=com.tarnwell.mwtmaplet,RotationSlider,#none,0,0,2\nR_TILTX=115,30,20,100\n"
    "TILTX_ARGS=THUMB,none,N,10,0,10,99\n"
    "C_KEEP=com.tarnwell.mwtmaplet,MapletPersistance,#none,0,0,1\nR_KEEP=0,0,1,1\nKEEP_PERSISTANTFILE=view.bin\n"
    "C_M3D=com.tarnwell.mwtmaplet,M3DControl,#none,0,0,2\nR_M3D=10,10,60,60\n"
    "PRESHOW=TPIO,SCALE,ZOOM,TURN,TILTX\nPRELOAD=MAPMARKER,KEEP\n";

constexpr uint32_t YELLOW = 0xFFFF00, BLACK = 0x000000;

class MapWidgetsOnPanelTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        extendSkin(WIDGETS);
    }
    template <class T>
    T* widget(const char16_t* name)
    {
        return dynamic_cast<T*>(mapPanel->findChild(String(name)));
    }
    // Waits until the canvas has drawn what it was asked to.
    void settle()
    {
        const int64_t before = canvas()->getDrawCount();
        canvas()->repaint(nullptr);
        waitDrawn(before);
        show();
    }
    // A key pressed on the panel, which takes the focus by a tap on the map first.
    void key(int code)
    {
        stylus(plat::InputEvent::STYLUS_DOWN, 100, 80);
        stylus(plat::InputEvent::STYLUS_UP, 100, 80);
        settle();
        Event down(static_cast<Object*>(nullptr), 0, Event::KEY_PRESSED, 0, 0, 0, code, 0);
        mapPanel->handleSkinEvent(Event::KEY_PRESSED, mapPanel, 0, 0, false, nullptr, &down);
    }
    double zoomNow()
    {
        MapTransform* v = canvas()->getMapView();
        double z = v->getZoomPercent();
        delete v;
        return z;
    }
};

TEST_F(MapWidgetsOnPanelTest, ThePanelMakesEveryMapWidgetByName)
{
    openPanel();
    for (const char16_t* name : {u"MapMarker", u"ZoomSlider", u"RotationSlider", u"Scalebar", u"MapletPersistance",
                                 u"M3DControl"}) {
        Object* made = app->createInstance(String(u"com.tarnwell.mwtmaplet.") + name);
        ASSERT_NE(nullptr, made) << narrow(String(name));
        EXPECT_TRUE(made->instanceof(OID_MWTCOMPONENT));
        delete made;
    }
    EXPECT_NE(nullptr, widget<Scalebar>(u"SCALE"));
    EXPECT_NE(nullptr, widget<ZoomSlider>(u"ZOOM"));
    EXPECT_NE(nullptr, mapPanel->findCreatedChild(String(u"MAPMARKER"), false));
}

TEST_F(MapWidgetsOnPanelTest, TheScaleBarShowsTheServedMapsScaleAndAPressSwitchesUnits)
{
    openPanel();
    showBlankMap();
    settle();
    Scalebar* bar = widget<Scalebar>(u"SCALE");
    ASSERT_NE(nullptr, bar);
    std::string metric = narrow(bar->text);
    EXPECT_TRUE(metric.find(" m") != std::string::npos || metric.find(" km") != std::string::npos) << metric;
    // The frame's bottom row, one pixel below the widget.
    EXPECT_EQ(BLACK, colourAt(10 + 1, 125 + 20));
    stylus(plat::InputEvent::STYLUS_DOWN, 20, 130);
    stylus(plat::InputEvent::STYLUS_UP, 20, 130);
    settle();
    EXPECT_FALSE(mapPanel->maplet->isMetricDisplay());
    std::string imperial = narrow(bar->text);
    EXPECT_TRUE(imperial.find(" yd") != std::string::npos || imperial.find(" mi") != std::string::npos) << imperial;
}

TEST_F(MapWidgetsOnPanelTest, MarkersShowAndGo)
{
    openPanel();
    showBlankMap();
    MapMarker* markerWidget = dynamic_cast<MapMarker*>(mapPanel->findCreatedChild(String(u"MAPMARKER"), false));
    ASSERT_NE(nullptr, markerWidget);
    // A marker at the map point under the panel point (100, 110), shown without moving the view.
    const Point at = mapPointAt(100, 110);
    String text(u"Harbour");
    mapPanel->setMarker(&text, at.x, at.y, -1);
    settle();
    ASSERT_EQ(1, markerWidget->markers.size());
    MapLayer* bubble = static_cast<MapLayer*>(markerWidget->markers.elementAt(0));
    ASSERT_EQ(8, bubble->pointCount);
    // The bubble's box lies above the point, in the canvas's pixels (4 inside the panel).
    const int boxX = bubble->xs[2] + 4 + 1, boxY = bubble->ys[3] + 4 + 1;
    EXPECT_EQ(YELLOW, colourAt(boxX, boxY));
    // A tap on it removes it.
    stylus(plat::InputEvent::STYLUS_DOWN, boxX + 1, boxY + 2);
    stylus(plat::InputEvent::STYLUS_UP, boxX + 1, boxY + 2);
    pump();
    EXPECT_EQ(0, markerWidget->markers.size());
    settle();
    EXPECT_NE(YELLOW, colourAt(boxX, boxY));
    // The panel removes all at once.
    mapPanel->setMarker(&text, at.x, at.y, -1);
    String other(u"Mill");
    mapPanel->setMarker(&other, at.x + 10, at.y, -1);
    EXPECT_EQ(2, markerWidget->markers.size());
    mapPanel->setMarker(nullptr, -1, 0, 0);
    EXPECT_EQ(0, markerWidget->markers.size());
}

TEST_F(MapWidgetsOnPanelTest, TheZoomSliderZoomsAndFollowsTheKeys)
{
    openPanel();
    showBlankMap();
    ZoomSlider* zoom = widget<ZoomSlider>(u"ZOOM");
    ASSERT_NE(nullptr, zoom);
    const int highest = zoom->track.npoints - 1;
    // A tap at index 60 of the track.
    stylus(plat::InputEvent::STYLUS_DOWN, 170 + 10, 30 + 60);
    stylus(plat::InputEvent::STYLUS_UP, 170 + 10, 30 + 60);
    MapTransform* expected = canvas()->getMapView();
    expected->setZoomPercent(60 * 100.0 / highest);
    EXPECT_DOUBLE_EQ(expected->getZoomPercent(), zoomNow());
    delete expected;
    settle();
    // "-" zooms out by the panel's own keys; the thumb follows the drawn zoom.
    key('-');
    settle();
    settle();
    const int index = (int)(zoomNow() * 10) * highest / 1000;
    EXPECT_EQ(zoom->track.ypoints[index] - 4, zoom->thumb->bounds.y);
}

TEST_F(MapWidgetsOnPanelTest, TheRotationSlidersTurnAndTilt)
{
    openPanel();
    showBlankMap();
    RotationSlider* turn = widget<RotationSlider>(u"TURN");
    RotationSlider* tilt = widget<RotationSlider>(u"TILTX");
    ASSERT_NE(nullptr, turn);
    ASSERT_NE(nullptr, tilt);
    const double pi = 3.1415927410125732;
    // A drag down the turn track makes the flat map three-dimensional and turns it.
    stylus(plat::InputEvent::STYLUS_DOWN, 140 + 10, 30 + 5);
    stylus(plat::InputEvent::STYLUS_MOVE, 140 + 10, 30 + 20);
    stylus(plat::InputEvent::STYLUS_UP, 140 + 10, 30 + 20);
    MapTransform* v = canvas()->getMapView();
    ASSERT_TRUE(v->instanceof(OID_MAPVIEW3D));
    EXPECT_NEAR(20 * pi * 2.0 / (turn->track.npoints - 1), static_cast<MapView*>(v)->getRotationZ(), 1e-9);
    delete v;
    settle();
    stylus(plat::InputEvent::STYLUS_DOWN, 115 + 10, 30 + 5);
    stylus(plat::InputEvent::STYLUS_MOVE, 115 + 10, 30 + 30);
    stylus(plat::InputEvent::STYLUS_UP, 115 + 10, 30 + 30);
    v = canvas()->getMapView();
    EXPECT_NEAR(30 * pi * 0.5 / (tilt->track.npoints - 1), static_cast<MapView*>(v)->getRotationX(), 1e-9);
    EXPECT_NEAR(20 * pi * 2.0 / (turn->track.npoints - 1), static_cast<MapView*>(v)->getRotationZ(), 1e-9);
    delete v;
}

TEST_F(MapWidgetsOnPanelTest, TheLastViewComesBackAtStart)
{
    root.write("app/view.bin",
               PythonBytes::run("import struct,sys; sys.stdout.buffer.write(struct.pack(\">ddiiidiiii\", "
                                "0.6, 0.5, -2, 1500, 1700, 40.0, 0, 25, 240, 295))"));
    openPanel();
    showBlankMap();
    MapletPersistance* keep =
        dynamic_cast<MapletPersistance*>(mapPanel->findCreatedChild(String(u"KEEP"), false));
    ASSERT_NE(nullptr, keep);
    fire(keep);
    settle();
    MapTransform* v = canvas()->getMapView();
    ASSERT_TRUE(v->instanceof(OID_MAPVIEW3D));
    EXPECT_EQ(1500, v->centerX);
    EXPECT_EQ(1700, v->centerY);
    EXPECT_NEAR(0.6, static_cast<MapView*>(v)->getRotationX(), 1e-9);
    EXPECT_NEAR(0.5, static_cast<MapView*>(v)->getRotationZ(), 1e-9);
    delete v;
    // From now on every full draw keeps the view.
    MapTransform* moved = canvas()->getMapView();
    moved->setCenter(1600, 1800);
    showView(moved);
    std::string kept = root.read("app/view.bin");
    ASSERT_EQ(52u, kept.size());
    EXPECT_EQ(std::string("\x00\x00\x06\x40", 4), kept.substr(20, 4));
}

TEST_F(MapWidgetsOnPanelTest, TheCompassPlateMakesTheMapThreeDimensional)
{
    openPanel();
    showBlankMap();
    panel->lock();
    M3DControl* compass = dynamic_cast<M3DControl*>(mapPanel->findCreatedChild(String(u"M3D"), true));
    ASSERT_NE(nullptr, compass);
    compass->setVisible(true);
    panel->unlock();
    settle();
    MapTransform* v = canvas()->getMapView();
    ASSERT_TRUE(v->instanceof(OID_MAPVIEW3D));
    EXPECT_NEAR(compass->defaultTilt, static_cast<MapView*>(v)->getRotationX(), 1e-9);
    delete v;
    // A drag down the plate lowers the tilt.
    stylus(plat::InputEvent::STYLUS_DOWN, 10 + 50, 10 + 30);
    stylus(plat::InputEvent::STYLUS_MOVE, 10 + 50, 10 + 36);
    stylus(plat::InputEvent::STYLUS_UP, 10 + 50, 10 + 36);
    settle();
    v = canvas()->getMapView();
    EXPECT_NEAR(compass->defaultTilt - 6 * 0.05, static_cast<MapView*>(v)->getRotationX(), 1e-9);
    const double heading = static_cast<MapView*>(v)->getRotationZ();
    delete v;
    // From the right of the plate's centre (30, 30) round to below it: a quarter turn more; the tilt stays above 0.1.
    stylus(plat::InputEvent::STYLUS_DOWN, 10 + 55, 10 + 30);
    stylus(plat::InputEvent::STYLUS_MOVE, 10 + 50, 10 + 45);
    stylus(plat::InputEvent::STYLUS_MOVE, 10 + 30, 10 + 55);
    stylus(plat::InputEvent::STYLUS_UP, 10 + 30, 10 + 55);
    settle();
    v = canvas()->getMapView();
    EXPECT_NEAR(heading + 3.1415927410125732 / 2, static_cast<MapView*>(v)->getRotationZ(), 1e-6);
    EXPECT_NEAR(0.1, static_cast<MapView*>(v)->getRotationX(), 1e-9);
    delete v;
}

TEST_F(MapWidgetsOnPanelTest, ThePanelGoesWithAllItsWidgets)
{
    openPanel();
    showBlankMap();
    MapMarker* markerWidget = dynamic_cast<MapMarker*>(mapPanel->findCreatedChild(String(u"MAPMARKER"), false));
    fire(dynamic_cast<MapletPersistance*>(mapPanel->findCreatedChild(String(u"KEEP"), false)));
    String text(u"Harbour");
    const Point at = mapPointAt(100, 110);
    mapPanel->setMarker(&text, at.x, at.y, -1);
    ASSERT_EQ(1, markerWidget->markers.size());
    settle();
    // Under ASan a widget reaching the canvas after the maplet freed it is a use after free.
    closePanel();
    pump();
}

} // namespace
