// One scroll step of a list of 10,000 rows: the list widget moves down a row through its scroll bar and is painted
// into the back buffer, beside a hand-written virtual list that draws the same rows (row surface and text) and the
// same scroll bar straight from the strip, with no widgets in between.
// bench-libs: mwt mawt mutil mbase platform
#include <benchmark/benchmark.h>

#include <string>

#include "SideBySide.h"
#include "StripAppContext.h"
#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/Properties.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/List.h"
#include "mwt/Scrollbar.h"

namespace {

const int kRows = 10000, kRowHeight = 20, kWidth = 200, kHeight = 300, kBar = 8;
// Strip parts: white row, grey track, blue thumb, yellow arrow; magenta transparent.
const Rectangle kRow(0, 0, 8, 8), kTrack(8, 0, 8, 8), kThumb(16, 0, 8, 8), kArrow(24, 0, 8, 8);

const char* const kSkin[][2] = {
    {"IMAGE", "strip"},
    {"F_FONT", "DejaVu Sans,0,12"},
    {"R_FGCOL", "0,0,0,0"},
    {"C_ROWS", "mwt,List,#none,0,0,1"},
    {"R_ROWS", "0,0,200,300"},
    {"ROWS_ARGS", "BODY,none,none,none,none,none,BAR"},
    {"ROWS_LIST_ARGS", "CELL,CELL,none,20"},
    {"C_BODY", "mwt,TablePanel,#none,5,5,1"},
    {"R_BODY", "0,0,0,0"},
    {"C_BAR", "mwt,Scrollbar,#none,0,0,2"},
    {"R_BAR", "8,0,8,300"},
    {"R_BAR_TILE0", "8,0,8,8"},
    {"BAR_ARGS", "UP,DOWN,THUMB,8,V"},
    {"C_UP", "mwt,Button,#none,0,0,1"},
    {"R_UP", "0,0,8,8"},
    {"R_UP_S0", "24,0,8,8"},
    {"C_DOWN", "mwt,Button,#none,0,2,1"},
    {"R_DOWN", "0,8,8,8"},
    {"R_DOWN_S0", "24,0,8,8"},
    {"R_THUMB_TILE0", "16,0,8,8"},
    {"C_CELL", "mwt,LIButton,#none,0,0,2"},
    {"R_CELL", "0,0,0,0"},
    {"R_CELL_TILE0", "0,0,8,8"},
    {"CELL_ARGS", "none,none,row"},
    {"CELL_LIPOS", "0,0,0,0,0,0,2,2,0,0"},
};

// Serves the one skin from memory.
class BenchContext : public StripAppContext {
public:
    BenchContext()
    {
        for (const auto& entry : kSkin)
            props.setProperty(String(entry[0]), String(entry[1]));
        Image* image = Image::createImage(40, 8, 0);
        const int colours[] = {0xFFFFFF, 0xC8C8C8, 0x0000FF, 0xFFFF00, 0xFF00FF};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 40; ++x)
                image->setPixel(x, y, colours[x / 8]);
        strip = new ImageResource(image, 1, String(u"strip"));
    }
};

String rowText(int i)
{
    String s(u"Row ");
    s.append(i);
    return s;
}

struct Scene : BenchPanel<BenchContext> {
    Scene()
    {
        root->setBounds(0, 0, kWidth, kHeight);
        list = static_cast<List*>(root->findCreatedChild(String(u"ROWS"), true));
        list->setVisible(true);
        for (int i = 0; i < kRows; ++i)
            list->addItem(rowText(i), nullptr);
        list->updateLayout(false);
        buffer = Image::createImage(kWidth, kHeight, 0);
        g = buffer->getGraphics(nullptr);
        font = root->font;
        metrics = panel->getFontMetrics(*font);
        list->update(*g, false);
    }
    List* list;
    Image* buffer;
    Graphics* g;
    Font* font;
    FontMetrics* metrics;
    // The hand-written list's scroll offset.
    int offset = 0;
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

void tile(ImageResource* strip, Graphics& g, const Rectangle& src, int x, int y, int w, int h)
{
    g.resetClip();
    g.clipRect(x, y, w, h);
    for (int cx = x; cx < x + w; cx += src.width)
        for (int cy = y; cy < y + h; cy += src.height)
            strip->drawRegion(&src, &g, cx, cy, 256);
    g.resetClip();
}

// The hand-written list: rows from the offset, each its surface and text; the bar's track, arrows and thumb.
void paintDirect(Scene& s)
{
    Graphics& g = *s.g;
    ImageResource* strip = s.context->strip;
    const int bodyWidth = kWidth - kBar, total = kRows * kRowHeight;
    const int first = s.offset / kRowHeight;
    g.setFont(*s.font);
    for (int r = first, y = first * kRowHeight - s.offset; r < kRows && y < kHeight; ++r, y += kRowHeight) {
        tile(strip, g, kRow, 0, y, bodyWidth - 1, kRowHeight);
        g.setColor(Color::black());
        g.clipRect(0, y, bodyWidth - 1, kRowHeight);
        g.drawString(rowText(r), 2, y + 2 - s.metrics->getDescent() + s.metrics->getHeight());
        g.resetClip();
    }
    tile(strip, g, kTrack, bodyWidth, 0, kBar, kHeight);
    strip->drawRegion(&kArrow, &g, bodyWidth, 0, 256);
    strip->drawRegion(&kArrow, &g, bodyWidth, kHeight - kBar, 256);
    const int track = kHeight - 2 * kBar;
    const int size = kHeight * track / total, thumb = size + 1 < 8 ? 8 : size + 1;
    const int pos = (int)((int64_t)s.offset * (track - thumb + size + 1) / total);
    tile(strip, g, kThumb, bodyWidth, kBar + pos, kBar, thumb);
}

void BM_ListScrollStep(benchmark::State& state)
{
    Scene& s = scene();
    Scrollbar* bar = s.list->verticalScrollbar;
    const int last = kRows * kRowHeight - kHeight;
    timeSideBySide(
        state, "direct/ours",
        [&] {
            if (bar->value >= last)
                bar->handleSkinEvent(Scrollbar::SET_VALUE, nullptr, 0, 0, false, nullptr, nullptr);
            else
                bar->handleSkinEvent(Scrollbar::STEP_UNITS, nullptr, 1, 0, false, nullptr, nullptr);
            s.g->resetClip();
            s.list->update(*s.g, false);
        },
        [&] {
            s.offset = s.offset >= last ? 0 : s.offset + kRowHeight;
            s.g->resetClip();
            paintDirect(s);
        });
}
BENCHMARK(BM_ListScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace
