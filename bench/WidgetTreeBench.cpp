// The widget tree beside a plain loop over the same rectangles: painting 200 nine-part widgets into the back
// buffer, and hit-testing 10,000 points on them (the tree's layered dispatch against a direct bounds and pixel test).
// bench-libs: mwt mawt mutil mbase platform
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "SideBySide.h"
#include "StripAppContext.h"
#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/Properties.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/MWTComponent.h"

namespace {

const int kColumns = 20, kRows = 10, kCellW = 24, kCellH = 64, kPoints = 10000;

// The skin of every widget: a 16 x 16 framed surface with a 4-pixel border and an 8 x 8 stretched centre.
const Rectangle kS(0, 0, 16, 16), kIS(4, 4, 8, 8);

// Serves one skin from memory: the properties and the image strip.
class BenchContext : public StripAppContext {
public:
    BenchContext()
    {
        props.setProperty(String(u"R_W_S0"), String(u"0,0,16,16"));
        props.setProperty(String(u"R_W_IS0"), String(u"4,4,8,8"));
        props.setProperty(String(u"R_W_TILE0"), String(u"4,4,8,8"));
        props.setProperty(String(u"IMAGE"), String(u"strip"));
        Image* image = Image::createImage(48, 16, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x) {
                bool centre = x % 16 >= 4 && x % 16 < 12 && y >= 4 && y < 12;
                // Corners cut off: transparent (magenta, the strip's bottom-right colour) so hits need the pixel.
                bool corner = (x % 16 < 2 || x % 16 > 13) && (y < 2 || y > 13);
                image->setPixel(x, y, x >= 32 || corner ? 0xFF00FF : centre ? 0x0000FF : 0x008000);
            }
        strip = new ImageResource(image, 1, String(u"strip"));
    }
};

struct Tree : BenchPanel<BenchContext> {
    Tree()
    {
        String shared(u"#W");
        for (int i = 0; i < kColumns * kRows; ++i) {
            MWTComponent* w = new MWTComponent;
            w->setLayer(1);
            w->home.set((i % kColumns) * kCellW, (i / kColumns) * kCellH, kCellW - 2, kCellH - 2);
            w->initSkin(root, &shared);
            root->addChild(w, -1);
            w->setVisible(true);
            widgets.push_back(w);
        }
        root->setBounds(0, 0, 480, 640);
        buffer = Image::createImage(480, 640, 0);
        g = buffer->getGraphics(nullptr);
        root->update(*g, false);
        std::mt19937 rnd(11);
        for (int i = 0; i < kPoints; ++i)
            points.push_back({(int)(rnd() % 480), (int)(rnd() % 640)});
    }
    std::vector<MWTComponent*> widgets;
    Image* buffer;
    Graphics* g;
    std::vector<std::pair<int, int>> points;
};

Tree& tree()
{
    static Tree* t = new Tree;
    return *t;
}

// The nine parts of one widget drawn directly, in the order the tree draws them.
void paintDirect(ImageResource* strip, Graphics& g, int x0, int y0, int w, int h)
{
    const int L = 4, R = 4, T = 4, B = 4, CW = w - 8, CH = h - 8;
    auto tile = [&](const Rectangle& src, int x, int y, int tw, int th) {
        g.clipRect(x0 + x, y0 + y, tw, th);
        for (int cx = x; cx < x + tw; cx += src.width)
            for (int cy = y; cy < y + th; cy += src.height)
                strip->drawRegion(&src, &g, x0 + cx, y0 + cy, 256);
        g.resetClip();
    };
    tile(kIS, L, T, CW, CH);
    tile(Rectangle(0, 4, 4, 8), 0, T, L, CH);
    tile(Rectangle(12, 4, 4, 8), w - R, T, R, CH);
    tile(Rectangle(4, 0, 8, 4), L, 0, CW, T);
    tile(Rectangle(4, 12, 8, 4), L, h - B, CW, B);
    Rectangle corners[] = {{0, 0, 4, 4}, {12, 0, 4, 4}, {0, 12, 4, 4}, {12, 12, 4, 4}};
    int at[][2] = {{0, 0}, {w - R, 0}, {0, h - B}, {w - R, h - B}};
    for (int i = 0; i < 4; ++i)
        strip->drawRegion(&corners[i], &g, x0 + at[i][0], y0 + at[i][1], 256);
}

void BM_PaintTree(benchmark::State& state)
{
    Tree& t = tree();
    timeSideBySide(
        state, "direct/ours",
        [&] {
            t.g->resetClip();
            t.root->update(*t.g, false);
        },
        [&] {
            t.g->resetClip();
            for (MWTComponent* w : t.widgets)
                paintDirect(t.context->strip, *t.g, w->bounds.x, w->bounds.y, w->bounds.width, w->bounds.height);
        });
}
BENCHMARK(BM_PaintTree)->Unit(benchmark::kMicrosecond);

// The source pixel of the nine-part surface under (x, y) of a widget w x h.
bool opaqueAt(ImageResource* strip, int x, int y, int w, int h)
{
    int sx = x < 4 ? x : x >= w - 4 ? 16 - (w - x) : 4 + (x - 4) % 8;
    int sy = y < 4 ? y : y >= h - 4 ? 16 - (h - y) : 4 + (y - 4) % 8;
    return !strip->isTransparentIn(kS, sx, sy);
}

// Hits on widgets by the tree's dispatch (the root's hover child) and by the plain loop.
long hitsByTree(Tree& t)
{
    long hits = 0;
    for (const auto& p : t.points) {
        Event e(static_cast<Component*>(t.panel), 0, Event::MOUSE_MOVE, p.first, p.second);
        t.root->dispatchMouseEvent(e, t.root->contains(p.first, p.second));
        hits += t.root->hoverChild != nullptr;
    }
    return hits;
}

long hitsByLoop(Tree& t)
{
    long hits = 0;
    for (const auto& p : t.points) {
        for (int i = (int)t.widgets.size() - 1; i >= 0; --i) {
            const ShortRect& b = t.widgets[i]->bounds;
            int x = p.first - b.x, y = p.second - b.y;
            if (x < 0 || y < 0 || x >= b.width || y >= b.height)
                continue;
            if (opaqueAt(t.context->strip, x, y, b.width, b.height)) {
                ++hits;
                break;
            }
        }
    }
    return hits;
}

void BM_HitTest(benchmark::State& state)
{
    Tree& t = tree();
    // Both sides must find the same widgets, or the comparison means nothing.
    if (hitsByTree(t) != hitsByLoop(t)) {
        state.SkipWithError("the tree and the loop disagree");
        return;
    }
    timeSideBySide(state, "loop/ours", [&] { benchmark::DoNotOptimize(hitsByTree(t)); },
                   [&] { benchmark::DoNotOptimize(hitsByLoop(t)); });
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

} // namespace
