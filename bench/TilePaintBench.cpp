// bench-libs: mtiles pelox mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform PkgConfig::PIXMAN
// The tiles layer's painting: 12 decoded 256-pixel tiles scaled into their screen rectangles of a 480 x 640 16-bit
// canvas (a 3 x 4 grid of 160-pixel cells) through the canvas's graphics, beside pixman's nearest-neighbour scaled
// composite of the same tiles in r5g6b5; the counter is pixman's time over ours (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "SideBySide.h"

namespace {

const int kWidth = 480, kHeight = 640, kTile = 256, kCell = 160, kColumns = 3, kRows = 4;

void startRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    plat::Display::reset(plat::DisplayConfig{kWidth, kHeight, 16, 192});
    System::init();
    Toolkit::init(0);
}

// The same tile pictures for both sides: diagonal colour bands, one hue per tile.
uint16_t pixelOf(int tile, int x, int y)
{
    const int band = ((x + y) / 16 + tile) % 8;
    const int r = (band * 4 + tile) & 31, g = (band * 8 + tile * 3) & 63, b = (31 - band * 4) & 31;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

void BM_TilesIntoCanvas(benchmark::State& state)
{
    startRuntime();
    // Ours: the canvas image and the tile images in the screen's 16 bits, painted as the tiles layer paints.
    std::unique_ptr<Image> canvas(Image::createImage(kWidth, kHeight, 0));
    std::unique_ptr<Graphics> g(canvas->getGraphics(nullptr));
    std::vector<std::unique_ptr<Image>> tiles;
    for (int t = 0; t < kColumns * kRows; t++) {
        tiles.emplace_back(Image::createImage(kTile, kTile, 0));
        std::unique_ptr<Graphics> tg(tiles.back()->getGraphics(nullptr));
        for (int y = 0; y < kTile; y += 16)
            for (int x = 0; x < kTile; x += 16) {
                const uint16_t p = pixelOf(t, x, y);
                tg->setColor(Color((p >> 11) << 3, (p >> 5 & 63) << 2, (p & 31) << 3, 255));
                tg->fillRect(x, y, 16, 16);
            }
    }
    // Pixman: the same pictures in r5g6b5, each with the cell's nearest-neighbour scale.
    std::vector<uint16_t> target(static_cast<size_t>(kWidth) * kHeight);
    pixman_image_t* destination =
        pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, kHeight, reinterpret_cast<uint32_t*>(target.data()),
                                 kWidth * 2);
    std::vector<std::vector<uint16_t>> sources;
    std::vector<pixman_image_t*> pictures;
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kTile) / kCell),
                                pixman_double_to_fixed(double(kTile) / kCell));
    for (int t = 0; t < kColumns * kRows; t++) {
        sources.emplace_back(static_cast<size_t>(kTile) * kTile);
        for (int y = 0; y < kTile; y++)
            for (int x = 0; x < kTile; x++)
                sources.back()[static_cast<size_t>(y) * kTile + x] = pixelOf(t, x & ~15, y & ~15);
        pixman_image_t* p = pixman_image_create_bits(PIXMAN_r5g6b5, kTile, kTile,
                                                     reinterpret_cast<uint32_t*>(sources.back().data()), kTile * 2);
        pixman_image_set_transform(p, &scale);
        pixman_image_set_filter(p, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pictures.push_back(p);
    }
    auto ours = [&] {
        for (int t = 0; t < kColumns * kRows; t++) {
            const int x = (t % kColumns) * kCell, y = (t / kColumns) * kCell;
            g->drawImage(tiles[t].get(), x, y, kCell, kCell, 0, 0, kTile, kTile, 256);
        }
        g->flush();
        benchmark::ClobberMemory();
    };
    auto reference = [&] {
        for (int t = 0; t < kColumns * kRows; t++) {
            const int x = (t % kColumns) * kCell, y = (t / kColumns) * kCell;
            pixman_image_composite32(PIXMAN_OP_SRC, pictures[t], nullptr, destination, 0, 0, 0, 0, x, y, kCell, kCell);
        }
        benchmark::ClobberMemory();
    };
    timeSideBySide(state, "pixman/ours", ours, reference);
    for (pixman_image_t* p : pictures)
        pixman_image_unref(p);
    pixman_image_unref(destination);
    g.reset();
}

BENCHMARK(BM_TilesIntoCanvas)->Unit(benchmark::kMicrosecond);

} // namespace
