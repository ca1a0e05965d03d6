// test-labels: threads
// The kept map view: the file written before each full draw (its bytes against Python's struct), the view and the
// window restored at start once the canvas has a map, quick draws not saved, values that make no view refused,
// names that would leave the user folder refused, and a widget that goes leaving nothing behind on the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "MapWidgetTest.h"
#include "mapengine/MapViewClassIds.h"
#include "mawt/Rectangle.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "support/FileCallTrace.h"
#include "support/PythonBytes.h"

namespace {

const char* SKIN = "C_KEEP=com.tarnwell.mwtmaplet,MapletPersistance,#none,0,0,1\nR_KEEP=0,0,1,1\n"
                   "KEEP_PERSISTANTFILE=view.bin\n";

// The 52 bytes Python packs for the values.
std::string packed(double tilt, double heading, int eye, int cx, int cy, double zoom, int wx, int wy, int ww, int wh)
{
    auto real = [](double d) {
        char text[64];
        std::snprintf(text, sizeof text, std::isnan(d) ? "float(\"nan\")" : "%.17g", d);
        return std::string(text);
    };
    char ints[256];
    std::snprintf(ints, sizeof ints, "%d, %d, %d, ", eye, cx, cy);
    char window[256];
    std::snprintf(window, sizeof window, ", %d, %d, %d, %d", wx, wy, ww, wh);
    return PythonBytes::run(std::string("import struct,sys; sys.stdout.buffer.write(struct.pack(\">ddiiidiiii\", ") +
                            real(tilt) + ", " + real(heading) + ", " + ints + real(zoom) + window + "))");
}

class MapletPersistanceTest : public MapWidgetTest {
protected:
    // The bounds of the window that holds the root panel.
    Rectangle windowBounds()
    {
        Rectangle r;
        panel->getParent()->getBounds(r);
        return r;
    }
    // A panel whose kept view, close enough that the centre can move, has been saved; saved: the file's bytes.
    void keepACloseView(std::string& saved)
    {
        openPanel(SKIN);
        fire(make<MapletPersistance>(u"KEEP"));
        MapTransform* close = canvas->getMapView();
        close->setZoomPercent(50);
        showView(close);
        saved = root.read("app/view.bin");
        ASSERT_EQ(52u, saved.size());
    }
    bool fileExists(const std::string& name)
    {
        struct stat st;
        return stat((root.path() + "/" + name).c_str(), &st) == 0;
    }
};

TEST_F(MapletPersistanceTest, EveryFullDrawWritesTheViewAndTheWindow)
{
    openPanel(SKIN);
    MapletPersistance* keep = make<MapletPersistance>(u"KEEP");
    ASSERT_NE(nullptr, keep);
    EXPECT_TRUE(keep->instanceof(OID_MAPLETPERSISTANCE));
    EXPECT_TRUE(keep->instanceof(OID_MAPLETCOMPONENT));
    // No file yet: nothing to restore, and the widget listens from now on.
    fire(keep);
    EXPECT_EQ(nullptr, keep->trigger);
    EXPECT_EQ(canvas, keep->canvas);

    showView(tiltedView(0.5, 1.25));
    MapTransform* drawn = canvas->getMapView();
    ASSERT_TRUE(drawn->instanceof(OID_MAPVIEW3D));
    MapView* v = static_cast<MapView*>(drawn);
    Rectangle w = windowBounds();
    std::string expected = packed(v->getRotationX(), v->getRotationZ(), v->getEyeDistance(), v->centerX, v->centerY,
                                  v->getZoomPercent(), w.x, w.y, w.width, w.height);
    ASSERT_EQ(52u, expected.size());
    EXPECT_EQ(expected, root.read("app/view.bin"));
    EXPECT_FALSE(fileExists("app/view.bin.tmp"));
    delete drawn;

    // A flat view is kept with no angles and the derived eye distance.
    MapTransform* flat = new MapTransform(canvas);
    flat->setCenter(1000, 2000);
    flat->setZoomPercent(40);
    showView(flat);
    drawn = canvas->getMapView();
    EXPECT_EQ(packed(0.0, 0.0, -2, drawn->centerX, drawn->centerY, drawn->getZoomPercent(), w.x, w.y, w.width,
                     w.height),
              root.read("app/view.bin"));
    delete drawn;
}

TEST_F(MapletPersistanceTest, TheLastViewAndWindowComeBackAtStart)
{
    root.write("app/view.bin", packed(0.75, -2.0, 100, 2048, 1500, 30.0, 10, 20, 200, 250));
    openPanel(SKIN);
    MapletPersistance* keep = make<MapletPersistance>(u"KEEP");
    fire(keep);
    ASSERT_TRUE(waitDraws(2));
    redraw();
    MapTransform* now = canvas->getMapView();
    ASSERT_TRUE(now->instanceof(OID_MAPVIEW3D));
    MapView* v = static_cast<MapView*>(now);
    EXPECT_DOUBLE_EQ(0.75, v->getRotationX());
    EXPECT_NEAR(-2.0, v->getRotationZ(), 1e-9);
    EXPECT_EQ(100, v->getEyeDistance());
    EXPECT_EQ(2048, v->centerX);
    EXPECT_EQ(1500, v->centerY);
    // The tilt settles the zoom as it does for any view given these values in this order.
    MapView same(canvas);
    same.setCenter(2048, 1500);
    same.setZoomPercent(30.0);
    same.setRotationX(0.75, 100);
    same.setRotationZ(-2.0);
    EXPECT_DOUBLE_EQ(same.getZoomPercent(), v->getZoomPercent());
    delete now;
    Rectangle w = windowBounds();
    EXPECT_EQ(10, w.x);
    EXPECT_EQ(20, w.y);
    EXPECT_EQ(200, w.width);
    EXPECT_EQ(250, w.height);
}

TEST_F(MapletPersistanceTest, AFlatViewComesBackFlatWithTheEyeDistanceOfTheCanvas)
{
    root.write("app/view.bin", packed(0.0, 0.0, -2, 2048, 2048, 20.0, 0, 25, 240, 295));
    openPanel(SKIN);
    fire(make<MapletPersistance>(u"KEEP"));
    redraw();
    MapTransform* now = canvas->getMapView();
    ASSERT_TRUE(now->instanceof(OID_MAPVIEW3D));
    MapView* v = static_cast<MapView*>(now);
    EXPECT_EQ(0.0, v->getRotationX());
    EXPECT_EQ(0.0, v->getRotationZ());
    // A quarter of the canvas's width and height.
    EXPECT_EQ((W + H) / 4, v->getEyeDistance());
    delete now;
}

TEST_F(MapletPersistanceTest, TheWidgetWaitsForTheFirstMap)
{
    root.write("app/view.bin", packed(0.0, 0.0, -2, 3000, 1000, 10.0, 0, 25, 240, 295));
    openPanel(SKIN, false);
    MapletPersistance* keep = make<MapletPersistance>(u"KEEP");
    fire(keep);
    EXPECT_NE(nullptr, keep->trigger);
    EXPECT_EQ(nullptr, keep->canvas);
    addMap();
    redraw();
    fire(keep);
    EXPECT_EQ(nullptr, keep->trigger);
    redraw();
    MapTransform* now = canvas->getMapView();
    EXPECT_EQ(3000, now->centerX);
    EXPECT_EQ(1000, now->centerY);
    delete now;
}

TEST_F(MapletPersistanceTest, QuickDrawsAreNotSavedAndTheFinalDrawIs)
{
    std::string before;
    ASSERT_NO_FATAL_FAILURE(keepACloseView(before));
    canvas->freeze(true, 900, 2);
    MapTransform* v = canvas->getMapView();
    v->setCenter(v->centerX + 300, v->centerY);
    showView(v);
    EXPECT_EQ(before, root.read("app/view.bin"));
    canvas->freeze(false, 900, 0);
    redraw();
    EXPECT_NE(before, root.read("app/view.bin"));
}

TEST_F(MapletPersistanceTest, ValuesThatMakeNoViewLeaveTheCanvasAlone)
{
    struct Row {
        const char* what;
        std::string bytes;
        bool viewKept;
        bool windowKept;
    };
    const Row rows[] = {
        {"a zoom above 100", packed(0.0, 0.0, -2, 100, 100, 250.0, 10, 30, 200, 250), true, false},
        {"a tilt that is no number", packed(NAN, 0.0, -2, 100, 100, 20.0, 10, 30, 200, 250), true, false},
        {"an eye distance of 0", packed(0.5, 0.0, 0, 100, 100, 20.0, 10, 30, 200, 250), true, false},
        {"a window off the screen", packed(0.0, 0.0, -2, 100, 100, 20.0, 5000, 25, 240, 295), false, true},
        {"a window wider than the screen", packed(0.0, 0.0, -2, 100, 100, 20.0, 0, 0, 4000, 295), false, true},
        {"a cut file", packed(0.0, 0.0, -2, 100, 100, 20.0, 0, 25, 240, 295).substr(0, 40), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        root.write("app/view.bin", row.bytes);
        openPanel(SKIN);
        panel->getParent()->setBounds(0, 25, 240, 295);
        MapTransform* before = canvas->getMapView();
        fire(make<MapletPersistance>(u"KEEP"));
        redraw();
        MapTransform* after = canvas->getMapView();
        EXPECT_EQ(row.viewKept, after->centerX == before->centerX && after->centerY == before->centerY);
        EXPECT_EQ(row.viewKept, !after->instanceof(OID_MAPVIEW3D));
        Rectangle w = windowBounds();
        EXPECT_EQ(row.windowKept, w.x == 0 && w.y == 25 && w.width == 240 && w.height == 295);
        delete before;
        delete after;
        closePanel();
        closeApp();
    }
}

TEST_F(MapletPersistanceTest, ANameThatLeavesTheUserFolderIsNotUsed)
{
    for (const char* name : {"..\\\\outside.bin", "sub\\\\view.bin", "/view.bin", "c:view.bin", ".."}) {
        SCOPED_TRACE(name);
        openPanel(std::string("C_KEEP=com.tarnwell.mwtmaplet,MapletPersistance,#none,0,0,1\nR_KEEP=0,0,1,1\n"
                              "KEEP_PERSISTANTFILE=") +
                  name + "\n");
        MapletPersistance* keep = make<MapletPersistance>(u"KEEP");
        EXPECT_EQ(0, keep->path.length());
        fire(keep);
        redraw();
        EXPECT_FALSE(fileExists("outside.bin"));
        EXPECT_FALSE(fileExists("view.bin"));
        EXPECT_FALSE(fileExists("app/sub"));
        closePanel();
        closeApp();
    }
}

TEST_F(MapletPersistanceTest, ASaveThatCannotBeFinishedLeavesTheOldFileWhole)
{
    std::string before;
    ASSERT_NO_FATAL_FAILURE(keepACloseView(before));
    // The temporary file cannot be made: a folder stands in its place.
    ::mkdir((root.path() + "/app/view.bin.tmp").c_str(), 0700);
    MapTransform* v = canvas->getMapView();
    v->setCenter(v->centerX + 500, v->centerY);
    showView(v);
    EXPECT_EQ(before, root.read("app/view.bin"));
}

// A power loss after the save must find the old file or the whole new one: the temporary file reaches the disc
// before it is renamed, and the rename before the save is done.
TEST_F(MapletPersistanceTest, ASaveSyncsTheFileThenRenamesItThenSyncsTheFolder)
{
    if (FileCallTrace::inChild()) {
        std::string saved;
        keepACloseView(saved);
        return;
    }
    if (!FileCallTrace::available())
        GTEST_SKIP() << "strace cannot trace a child here";
    std::vector<std::string> calls = FileCallTrace::runCurrentTest();
    auto endsWith = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    size_t renamed = calls.size();
    std::string to;
    for (size_t i = 0; i < calls.size(); i++)
        if (calls[i].rfind("rename ", 0) == 0 && endsWith(calls[i], "/app/view.bin")) {
            renamed = i;
            to = calls[i].substr(calls[i].rfind(' ') + 1);
        }
    ASSERT_LT(renamed, calls.size()) << "no rename onto the view file";
    EXPECT_EQ(calls[renamed], "rename " + to + ".tmp " + to);
    bool fileSynced = false;
    for (size_t i = 0; i < renamed; i++)
        fileSynced = fileSynced || calls[i] == "fsync " + to + ".tmp";
    EXPECT_TRUE(fileSynced) << "the temporary file was renamed unsynced";
    bool folderSynced = false;
    for (size_t i = renamed + 1; i < calls.size(); i++)
        folderSynced = folderSynced || calls[i] == "fsync " + to.substr(0, to.rfind('/'));
    EXPECT_TRUE(folderSynced) << "the folder was not synced after the rename";
}

TEST_F(MapletPersistanceTest, AWidgetThatGoesNoLongerHearsTheCanvas)
{
    openPanel(SKIN);
    MapletPersistance* keep = make<MapletPersistance>(u"KEEP");
    fire(keep);
    destroy(keep);
    root.write("app/view.bin", "left alone");
    // Under ASan a canvas still telling the gone widget about its draws is a use after free.
    redraw();
    EXPECT_EQ("left alone", root.read("app/view.bin"));
}

} // namespace
