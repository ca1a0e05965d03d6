// test-labels: threads
// The canvas on the headless screen: draws finish without the UI thread, whose pumped loop then shows them.
#include "support/ToolkitRuntime.h"

#include "CanvasTestSupport.h"
#include "mawt/Frame.h"
#include "mawt/Rectangle.h"

using namespace canvastest;

namespace {

// Fills the canvas with one colour at level 0.
class FlatPainter : public MapEventListener {
public:
    void getVisibleLayers(MapTransform*, unsigned char* flags) override {}
    void paintMap(Graphics* g, MapTransform*) override
    {
        g->setColor(Color(20, 120, 60, 255));
        g->fillRect(10, 10, 100, 100);
    }
};

// Shows the canvas's last image; a finished draw only asks for a repaint, it never waits for the UI thread.
class CanvasComponent : public Component, public Listener {
public:
    void paint(Graphics& g) override
    {
        if (canvas)
            canvas->paint(&g);
    }
    int notification(ListenerSupport*, MWORD code, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code == 25)
            repaint();
        return 0;
    }
    MapCanvas* canvas = nullptr;
};

class MapCanvasScreenTest : public ToolkitRuntimeTest {
protected:
    void startPackages() override
    {
        UtilContext::create();
        ToolkitRuntimeTest::startPackages();
        VorlinkREPackage::init(0, String(u""), 1);
    }
    void stopPackages() override
    {
        VorlinkREPackage::deinit();
        ToolkitRuntimeTest::stopPackages();
        UtilContext::destroy();
    }
};

TEST_F(MapCanvasScreenTest, ADrawFinishesWithoutTheUIThreadAndThePumpedLoopShowsIt)
{
    Rectangle bounds(0, 0, 480, 640);
    Frame frame(String(u"Map"), 0, &bounds);
    CanvasComponent view;
    view.setBounds(0, 0, 240, 320);
    frame.add(&view);
    frame.show();
    pump();
    VLKPMap* map = makeMap();
    FlatPainter painter;
    MapPainterBase* entry = new MapPainterBase(map, &painter, nullptr);
    MapCanvas* canvas = new MapCanvas(nullptr);
    canvas->repaintListener = &view;
    canvas->setSize(240, 320, 0x7FFFFFFF, 0x7FFFFFFF);
    canvas->addMap(entry);
    view.canvas = canvas;
    canvas->start();
    // The UI loop does not run while the draw happens: the draw completes all the same.
    for (int round = 0; round < 3; round++) {
        MapTransform* v = canvas->getMapView();
        Request* r = new Request();
        canvas->setMapView(v, nullptr, r);
        ASSERT_TRUE(r->waitProcessed(20000));
        EXPECT_EQ(r->status, 0);
        r->release();
    }
    pump();
    EXPECT_EQ(pixel(50, 50), plat::makeColorRef(20, 120, 60));
    EXPECT_EQ(pixel(5, 5), plat::makeColorRef(200, 200, 210));
    // Shut down from the UI thread while repaints are still queued for it.
    canvas->repaint(nullptr);
    view.canvas = nullptr;
    delete canvas;
    pump();
    delete entry;
    delete map;
    frame.dispose();
    frame.remove(&view);
}

} // namespace
