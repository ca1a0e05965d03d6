// test-labels: threads
// Frames of many seeded random roads and streets drawn by the layered painter, hashed: casings, bodies and centre
// lines crossing each other and the canvas's edges, flat at two zooms, tilted and quick. The values are those the
// strokes give as checked by the painter's other tests, so that a change made for speed cannot move a single
// pixel unnoticed.
#include "PainterTestSupport.h"

#include <random>

#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"

using namespace paintertest;

namespace {

class MultiPainterFrameChecksumTest : public PainterRuntimeTest {
protected:
    void SetUp() override
    {
        PainterRuntimeTest::SetUp();
        makePainterCanvas(false);
        // Nameless lines: no labels or shields, so that the frames hold strokes only.
        std::mt19937 rng(4242);
        int id = 1;
        for (int layer : {I_MAIN_ROADS, I_STREETS}) {
            for (int i = 0; i < 150; i++) {
                Points line;
                int x = (int)(rng() % 4400) - 200, y = (int)(rng() % 4400) - 200;
                int pieces = 1 + (int)(rng() % 4);
                line.push_back({x, y});
                for (int k = 0; k < pieces; k++) {
                    x += (int)(rng() % 900) - 450;
                    y += (int)(rng() % 900) - 450;
                    line.push_back({x, y});
                }
                addLine(map, layer, id++, line, "");
            }
        }
    }
    // FNV-1a over the frame's pixels.
    uint64_t frameHash()
    {
        uint64_t h = 0xCBF29CE484222325ull;
        for (int y = 0; y < canvas->height; y++)
            for (int x = 0; x < canvas->width; x++) {
                uint32_t p = px(x, y);
                for (int b = 0; b < 3; b++) {
                    h ^= (p >> (8 * b)) & 0xFF;
                    h *= 0x100000001B3ull;
                }
            }
        return h;
    }
};

TEST_F(MultiPainterFrameChecksumTest, FramesKeepTheirPixels)
{
    struct Frame {
        const char* name;
        const char* file;
        int size;   // map units of the view's width (the height in proportion)
        bool tilted;
        int quick;
        uint64_t hash;
    } frames[] = {
        {"whole town: main roads cased, streets thin", "checksum-town.png", 9000, false, 0, 15659949122001900626ull},
        {"closer: every line cased", "checksum-closer.png", 3000, false, 0, 6729458520661942007ull},
        {"tilted", "checksum-tilted.png", 3000, true, 0, 5156873163238671632ull},
        {"quick", "checksum-quick.png", 3000, false, 1, 14599554098627382376ull},
    };
    for (const Frame& f : frames) {
        // Quick frames are drawn while the canvas is frozen.
        canvas->freeze(f.quick != 0, -1, f.quick);
        canvas->lock.lock();
        MapTransform* v = f.tilted ? new MapView(canvas) : new MapTransform(canvas);
        canvas->lock.unlock();
        v->setCenter(2048, 2048);
        v->zoomToSize(f.size, f.size * 4 / 3);
        if (f.tilted)
            static_cast<MapView*>(v)->setRotationX(0.9, -2);
        Request* r = new Request();
        canvas->setMapView(v, nullptr, r);
        ASSERT_TRUE(r->waitProcessed(20000));
        r->release();
        EXPECT_EQ(canvas->lastView->quickPaint, f.quick) << f.name;
        savePng(f.file);
        EXPECT_EQ(f.hash, frameHash()) << f.name;
    }
    canvas->freeze(false, -1, 0);
}

}  // namespace
