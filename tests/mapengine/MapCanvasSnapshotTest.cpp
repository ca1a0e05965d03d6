// test-labels: threads
// Pictures of the canvas taken while its render thread draws: the last finished draw with the top objects, cut or
// framed around its middle, never a draw half done nor an image not yet drawn into.
#include "CanvasTestSupport.h"

#include <atomic>
#include <memory>
#include <thread>

#include "mapengine/CanvasObject.h"
#include "mapengine/MapObjectPainter.h"
#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "support/Within.h"

using namespace canvastest;

namespace {

const uint32_t BACKGROUND = 0x204060;
const uint32_t FIELD = 0x30A030;
const uint32_t LAKE = 0x2050E0;
const uint32_t TOWER = 0xE02020;

// Paints a canvas of w x h as a field with a lake in its top left corner.
class PlacesPainter : public MapEventListener {
public:
    PlacesPainter(int w, int h) : w(w), h(h) {}
    void getVisibleLayers(MapTransform*, unsigned char*) override {}
    void paintMap(Graphics* g, MapTransform*) override
    {
        g->setColor(Color(FIELD >> 16, FIELD >> 8 & 0xFF, FIELD & 0xFF, 255));
        g->fillRect(10, 10, w - 20, h - 20);
        g->setColor(Color(LAKE >> 16, LAKE >> 8 & 0xFF, LAKE & 0xFF, 255));
        g->fillRect(20, 20, 60, 60);
    }
    const int w, h;
};

// A top object: a square of 10 pixels at its screen point.
class TowerPainter : public MapObjectPainter {
public:
    void paint(VLKObject* o, int, MapTransform*, Graphics* g) override
    {
        g->setColor(Color(TOWER >> 16, TOWER >> 8 & 0xFF, TOWER & 0xFF, 255));
        g->fillRect(o->x, o->y, 10, 10);
    }
    bool hitTest(VLKObject*, int, MapTransform*, int, int, int) override { return false; }
};

// Paints the whole canvas of w x h in eight bands, one colour per draw, alternating between draws, and gives the processor
// away between the bands: a picture taken while a draw is under way would mix the two colours.
class StripePainter : public MapEventListener {
public:
    static constexpr uint32_t COLOURS[2] = {0xF0F000, 0x00F0F0};
    static constexpr int BANDS = 8;
    StripePainter(int w, int h) : w(w), h(h) {}
    void getVisibleLayers(MapTransform*, unsigned char*) override {}
    void paintMap(Graphics* g, MapTransform*) override
    {
        const uint32_t c = COLOURS[draws++ % 2];
        g->setColor(Color(c >> 16, c >> 8 & 0xFF, c & 0xFF, 255));
        for (int band = 0; band < BANDS; band++) {
            g->fillRect(0, band * h / BANDS, w, h / BANDS);
            std::this_thread::yield();
        }
    }
    const int w, h;
    // Render thread only.
    int draws = 0;
};

// Holds the render thread when a draw begins (event 1: its image is in place, nothing drawn into it yet).
class DrawStartGate : public Listener {
public:
    int notification(ListenerSupport*, MWORD code, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (code == 1 && armed.load())
            gate.pass();
        return 0;
    }
    std::atomic<bool> armed{false};
    Gate gate;
};

class MapCanvasSnapshotTest : public CanvasRuntimeTest {
protected:
    void makeCanvasWith(MapEventListener* painter)
    {
        makeCanvas(painter, false);
        canvas->background = Color(BACKGROUND >> 16, BACKGROUND >> 8 & 0xFF, BACKGROUND & 0xFF, 255);
        canvas->start();
    }
    std::unique_ptr<Image> snapshot(int w, int h) { return std::unique_ptr<Image>(canvas->snapshot(w, h)); }
    // Members, so that they outlive the canvas, which the fixture stops first.
    PlacesPainter places{W, H};
    StripePainter stripes{W, H};
    DrawStartGate drawStart;
};

// The picture at the canvas's size, cut smaller and framed larger: each named place keeps its colour, moved by half
// the difference of the sizes; the frame is the canvas's background; the top object is in it.
TEST_F(MapCanvasSnapshotTest, APictureIsTheLastDrawWithTheTopObjectsAroundItsMiddle)
{
    makeCanvasWith(&places);
    TowerPainter towers;
    CanvasObject tower;
    tower.painter = &towers;
    tower.x = 150;
    tower.y = 200;
    int level[] = {0};
    canvas->addObject(&tower, level, 1);
    ASSERT_EQ(0, redraw());

    struct Row {
        const char* name;
        int w, h;
    };
    const Row rows[] = {{"the canvas's size", W, H}, {"smaller", W - 100, H - 60}, {"larger", W + 40, H + 20}};
    struct Place {
        const char* name;
        // On the canvas.
        int x, y;
        uint32_t colour;
    };
    const Place places_[] = {{"lake", 60, 60, LAKE}, {"field", 120, 280, FIELD}, {"tower", 155, 205, TOWER},
                             {"edge of the canvas", W - 5, H / 2, BACKGROUND}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Image> picture = snapshot(row.w, row.h);
        ASSERT_NE(nullptr, picture);
        ASSERT_EQ(row.w, picture->getWidth());
        ASSERT_EQ(row.h, picture->getHeight());
        const int dx = (row.w - W) / 2, dy = (row.h - H) / 2;
        for (const Place& p : places_) {
            SCOPED_TRACE(p.name);
            if (p.x + dx < 0 || p.x + dx >= row.w || p.y + dy < 0 || p.y + dy >= row.h)
                continue;
            EXPECT_EQ(p.colour, (uint32_t)picture->getPixel(p.x + dx, p.y + dy)) << std::hex
                                                                                   << picture->getPixel(p.x + dx, p.y + dy);
        }
        if (row.w > W) {
            EXPECT_EQ(BACKGROUND, (uint32_t)picture->getPixel(1, row.h / 2)) << "the frame";
            EXPECT_EQ(BACKGROUND, (uint32_t)picture->getPixel(row.w - 2, row.h / 2)) << "the frame";
        }
    }
    canvas->removeObjects(&tower, false, nullptr);
}

// No picture from a canvas that has not drawn or has shut down, nor of a size no image can have.
TEST_F(MapCanvasSnapshotTest, NoPictureWithoutAFinishedDrawOrOfAnImpossibleSize)
{
    makeCanvas(&places, false);
    EXPECT_EQ(nullptr, snapshot(W, H)) << "not started";
    canvas->start();
    ASSERT_EQ(0, redraw());
    struct Row {
        const char* name;
        int w, h;
    };
    for (const Row& row : {Row{"no width", 0, H}, Row{"negative height", W, -3},
                           Row{"wider than any image", Image::MAX_SIDE + 1, 10}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nullptr, snapshot(row.w, row.h));
    }
    EXPECT_NE(nullptr, snapshot(W, H));
    canvas->shutdown();
    EXPECT_EQ(nullptr, snapshot(W, H)) << "shut down";
}

// A larger size makes the render thread replace its image before it draws into it: held there, the canvas has no
// picture to give (not the empty new image); once the draw has finished it gives the new size's picture.
TEST_F(MapCanvasSnapshotTest, AReplacedImageGivesNoPictureUntilItIsDrawn)
{
    makeCanvasWith(&places);
    canvas->setListener(&drawStart, true);
    ASSERT_EQ(0, redraw());
    ASSERT_NE(nullptr, snapshot(W, H));

    drawStart.gate.close();
    drawStart.armed = true;
    canvas->setSize(W + 40, H + 40, 0x7FFFFFFF, 0x7FFFFFFF);
    ASSERT_TRUE(drawStart.gate.waitArrived(1));
    EXPECT_EQ(nullptr, snapshot(W, H)) << "the new image holds no draw yet";
    drawStart.armed = false;
    drawStart.gate.release();
    ASSERT_EQ(0, redraw());
    std::unique_ptr<Image> picture = snapshot(W + 40, H + 40);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(LAKE, (uint32_t)picture->getPixel(60, 60)) << "drawn at the new size, from its top left";
    canvas->setListener(&drawStart, false);
}

// Pictures taken on this thread while another has the render thread draw again and again: each shows one draw
// whole, all its bands of one colour.
TEST_F(MapCanvasSnapshotTest, PicturesTakenDuringDrawsShowOneWholeDraw)
{
    makeCanvasWith(&stripes);
    ASSERT_EQ(0, redraw());
    const int64_t before = canvas->getDrawCount();
    std::atomic<bool> done{false};
    std::atomic<int> pictures{0};
    // At least 30 draws, and more (within a bound) until this thread has taken enough pictures: a quick draw must
    // not leave it no time for them.
    std::thread repainter([&] {
        for (int i = 0; i < 30 || (pictures.load() <= 10 && i < 3000); i++) {
            Request* drawn = new Request();
            canvas->repaint(drawn);
            drawn->waitProcessed(5000);
            drawn->release();
        }
        done = true;
    });
    int mixed = 0;
    while (!done.load()) {
        std::unique_ptr<Image> picture = snapshot(W, H);
        if (!picture)
            break;
        pictures++;
        const uint32_t first = (uint32_t)picture->getPixel(W / 2, H / StripePainter::BANDS / 2);
        bool whole = first == StripePainter::COLOURS[0] || first == StripePainter::COLOURS[1];
        for (int band = 1; band < StripePainter::BANDS; band++)
            whole = whole && (uint32_t)picture->getPixel(W / 2, band * H / StripePainter::BANDS + 2) == first;
        mixed += !whole;
    }
    repainter.join();
    EXPECT_EQ(0, mixed) << "of " << pictures.load() << " pictures";
    EXPECT_GT(pictures.load(), 10);
    EXPECT_GE(canvas->getDrawCount(), before + 30) << "the render thread drew while the pictures were taken";
}

} // namespace
