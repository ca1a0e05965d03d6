// The software GDI beside cairo: one scene of many small lines, polygons and blits into 16- and 24-bit images;
// the counter is cairo's time over ours (above 1: ours is faster).
// bench-libs: platform cairo
#include <benchmark/benchmark.h>
#include <cairo/cairo.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "SideBySide.h"

namespace {

// One fixed scene is drawn in the same order by both sides: lines, then filled polygons, then
// sprite copies. scene() builds it once and shares it between the sides and the depths, and
// OursSide already asks for it in its constructor, before timing starts. Each side keeps its
// target and sprite between draws, so repeated draws paint over the same image. Pens and brushes
// are matched to lines and polygons by index, which ties their order to the scene's vectors.
const int kWidth = 480, kHeight = 640;
const int kLines = 400, kPolygons = 200, kBlits = 100, kSprite = 16;

// The scene, fixed by a seed so that both sides draw the same shapes.
struct Scene {
    struct Line {
        int x1, y1, x2, y2;
        uint32_t rgb;
    };
    struct Poly {
        // Either 3 or 4, the capacity of the arrays here and of the point buffer in
        // OursSide::draw().
        int n;
        int x[4], y[4];
        uint32_t rgb;
    };
    struct Blit {
        int x, y;
    };
    std::vector<Line> lines;
    std::vector<Poly> polys;
    std::vector<Blit> blits;

    Scene()
    {
        std::mt19937 rnd(7);
        auto at = [&](int n) { return (int)(rnd() % (unsigned)n); };
        for (int i = 0; i < kLines; i++) {
            int x = at(kWidth), y = at(kHeight);
            // Ends lie at most 20 pixels from the start in each direction, since at(41) - 20 runs
            // from -20 to 20, and may fall outside the image. Braces evaluate their items from
            // left to right, which keeps the order of the random draws fixed.
            lines.push_back({x, y, x + at(41) - 20, y + at(41) - 20, (uint32_t)rnd() & 0xFFFFFF});
        }
        for (int i = 0; i < kPolygons; i++) {
            Poly p;
            // Triangles and quadrilaterals alternate.
            p.n = 3 + i % 2;
            // Leaving 30 pixels of room keeps polygons inside the image: the largest x is 449 + 29
            // = 478, below 480.
            int x = at(kWidth - 30), y = at(kHeight - 30);
            for (int k = 0; k < p.n; k++) {
                p.x[k] = x + at(30);
                p.y[k] = y + at(30);
            }
            p.rgb = (uint32_t)rnd() & 0xFFFFFF;
            polys.push_back(p);
        }
        for (int i = 0; i < kBlits; i++)
            blits.push_back({at(kWidth - kSprite), at(kHeight - kSprite)});
    }
};

// Built on the first call and unchanged afterwards; callers get a reference to the one instance.
const Scene& scene()
{
    static Scene s;
    return s;
}

plat::ColorRef colorRef(uint32_t rgb)
{
    // The shift binds tighter than the mask, so this reads (rgb >> 16) & 255 for red.
    return plat::makeColorRef(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255);
}

// Our side: target, sprite, and a pen and brush per colour made up front, as a graphics' caches would keep them.
struct OursSide {
    std::unique_ptr<plat::Bitmap> target;
    std::unique_ptr<plat::Bitmap> sprite;
    // Declared after the bitmaps and therefore destroyed before them, so neither context outlives
    // the bitmap selected into it.
    plat::DeviceContext dc, sdc;
    std::vector<std::unique_ptr<plat::Pen>> pens;
    std::vector<std::unique_ptr<plat::Brush>> brushes;
    // A stock object, held by a plain pointer because this struct does not own it.
    plat::Pen* nullPen = (plat::Pen*)plat::GdiObject::stock(plat::GdiObject::NULL_PEN);

    explicit OursSide(int depth)
        : target(plat::Bitmap::createForDepth(kWidth, kHeight, depth)),
          sprite(plat::Bitmap::createForDepth(kSprite, kSprite, depth))
    {
        const Scene& s = scene();
        dc.selectBitmap(target.get());
        sdc.selectBitmap(sprite.get());
        // Written with blue in the high byte, as in a GDI COLORREF; it is the colour cairo's
        // sprite gets as 0xF0, 0x80, 0x30.
        plat::Brush spriteBrush(0x3080F0);
        sdc.fillRect(plat::GdiRect{0, 0, kSprite, kSprite}, &spriteBrush);
        for (const auto& l : s.lines)
            pens.emplace_back(new plat::Pen(plat::PEN_SOLID, 1, colorRef(l.rgb)));
        for (const auto& p : s.polys)
            brushes.emplace_back(new plat::Brush(colorRef(p.rgb)));
    }
    ~OursSide()
    {
        // Members are destroyed in reverse order, so the pens and brushes go before the contexts.
        // Selecting stock objects first means dc no longer has one of them selected when they are
        // freed.
        dc.selectPen(nullPen);
        dc.selectBrush((plat::Brush*)plat::GdiObject::stock(plat::GdiObject::WHITE_BRUSH));
    }

    void draw()
    {
        const Scene& s = scene();
        for (size_t i = 0; i < s.lines.size(); i++) {
            const auto& l = s.lines[i];
            dc.selectPen(pens[i].get());
            dc.line(l.x1, l.y1, l.x2, l.y2);
        }
        // Without this the last line's pen would outline the polygons, while cairo's side only
        // fills them.
        dc.selectPen(nullPen);
        for (size_t i = 0; i < s.polys.size(); i++) {
            const auto& p = s.polys[i];
            plat::GdiPoint pts[4];
            for (int k = 0; k < p.n; k++)
                pts[k] = {p.x[k], p.y[k]};
            dc.selectBrush(brushes[i].get());
            dc.polygon(pts, p.n);
        }
        for (const auto& b : s.blits)
            dc.bitBlt(b.x, b.y, kSprite, kSprite, sdc, 0, 0);
        benchmark::DoNotOptimize(target->pixels());
    }
};

// cairo's side of the same scene.
struct CairoSide {
    cairo_surface_t* target;
    cairo_surface_t* sprite;
    cairo_t* cr;

    explicit CairoSide(cairo_format_t format)
    {
        target = cairo_image_surface_create(format, kWidth, kHeight);
        sprite = cairo_image_surface_create(format, kSprite, kSprite);
        cairo_t* sc = cairo_create(sprite);
        cairo_set_source_rgb(sc, 0xF0 / 255.0, 0x80 / 255.0, 0x30 / 255.0);
        cairo_paint(sc);
        cairo_destroy(sc);
        cr = cairo_create(target);
        // Aliased, 1-pixel lines through pixel centres: the same work as the GDI side.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    ~CairoSide()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(sprite);
        cairo_surface_destroy(target);
    }

    // Splits 0xRRGGBB into cairo's components from 0 to 1: 0xFF0000 gives 1, 0, 0.
    void rgb(uint32_t v)
    {
        cairo_set_source_rgb(cr, (v >> 16 & 255) / 255.0, (v >> 8 & 255) / 255.0, (v & 255) / 255.0);
    }

    void draw()
    {
        const Scene& s = scene();
        for (const auto& l : s.lines) {
            rgb(l.rgb);
            cairo_move_to(cr, l.x1 + 0.5, l.y1 + 0.5);
            cairo_line_to(cr, l.x2 + 0.5, l.y2 + 0.5);
            // Stroking also clears the path, so the next line starts afresh.
            cairo_stroke(cr);
        }
        for (const auto& p : s.polys) {
            rgb(p.rgb);
            cairo_move_to(cr, p.x[0], p.y[0]);
            for (int k = 1; k < p.n; k++)
                cairo_line_to(cr, p.x[k], p.y[k]);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        // SOURCE overwrites the pixels under the rectangle instead of blending, the counterpart to
        // a plain bitBlt().
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        for (const auto& b : s.blits) {
            // The offset places the sprite's top left corner on the rectangle's; without it the
            // rectangle would sample the source at the wrong place.
            cairo_set_source_surface(cr, sprite, b.x, b.y);
            cairo_rectangle(cr, b.x, b.y, kSprite, kSprite);
            cairo_fill(cr);
        }
        // The context is kept between draws, so the next round's lines and polygons need the
        // default operator back.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // cairo requires a flush before its pixel memory is accessed directly.
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
};

// Both sides in turn on the same scene; the counter is cairo's time over ours (above 1: ours is faster).
void BM_GdiScene(benchmark::State& state)
{
    int depth = (int)state.range(0);
    OursSide ours(depth);
    // cairo's RGB24 stores each pixel in 32 bits, with the top byte unused.
    CairoSide cairo(depth == 16 ? CAIRO_FORMAT_RGB16_565 : CAIRO_FORMAT_RGB24);
    timeSideBySide(
        state, "cairo/ours", [&] { ours.draw(); }, [&] { cairo.draw(); });
}

BENCHMARK(BM_GdiScene)->Arg(16)->Arg(24);

} // namespace
