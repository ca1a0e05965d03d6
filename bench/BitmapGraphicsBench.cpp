// The bitmap graphics beside cairo: the same seeded scenes (lines of widths 1, 3 and 8, polygons of 10 and 40
// vertices, anti-aliased lines, text labels, blits with a colour key and with alpha) drawn into 16 and 24-bit
// images of 8x8 to 256x256 pixels; each benchmark times both sides in turn and reports cairo's time over ours
// (above 1: ours is faster).
// bench-libs: bitmapgraphics mawt mutil mzip mbase platform cairo
#include <benchmark/benchmark.h>
#include <cairo/cairo.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bitmapgraphics/BitmapContext.h"
#include "bitmapgraphics/DIFontRenderFactory.h"
#include "bitmapgraphics/DISystemFontRendererProvider.h"
#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "mawt/Color.h"
#include "mawt/Toolkit.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "SideBySide.h"

namespace {

// Each benchmark run takes a kind, a depth and a size, starts the runtime, and builds one seeded
// Scene and two drawing sides before any timing. Both sides then paint that scene into surfaces
// they keep for the whole run, so setup costs stay outside the two timed lambdas. startRuntime()
// has to come before OursSide, whose images and fonts depend on what it installs. The enum's order
// carries meaning: its values index kNames, enter the random seed and bound the loop in
// sceneArgs().
enum SceneKind { LINES_1, LINES_3, LINES_8, POLYGONS_10, POLYGONS_40, SMOOTH_LINES, TEXT, BLIT_KEY, BLIT_ALPHA };
// Indexed by SceneKind in BM_Scene, so a kind added to the enum needs its name at the same
// position here.
const char* const kNames[] = {"Lines1",  "Lines3",      "Lines8",   "Polygons10", "Polygons40",
                              "AALines", "TextLabels", "BlitKey", "BlitAlpha"};
// Both draw() loops index the Scene's vectors up to this count, so the Scene constructor must fill
// exactly as many entries.
const int kCalls = 200;

// The runtime with the image factory and the bitmap fonts, once for the whole run.
void startRuntime()
{
    // BM_Scene is entered again for each argument set, while the display, toolkit and factories
    // set up here serve the whole process.
    static bool started = false;
    if (started)
        return;
    started = true;
    plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
    System::init();
    Toolkit::init(0);
    // OursSide casts the results of Image::createImage() to DibImage without a check, which relies
    // on this factory being installed.
    DibImage::installFactory(0);
    BitmapContext* context = BitmapContext::create();
    // The pool comes first because the font provider below is constructed with it.
    context->glyphPool = new ChunkAllocator(1024);
    context->fontFactory = new MDIG::DIFontRenderFactory();
    context->fontFactory->addProvider(new MDIG::DISystemFontRendererProvider(context->glyphPool, 1));
}

// kCalls seeded primitives for a size; the same for both sides.
struct Scene {
    // One inner vector per primitive: 10 or 40 vertices for polygons, otherwise two points. Text
    // and blits use only the first point.
    std::vector<std::vector<int>> xs, ys;
    std::vector<uint32_t> rgb;
    // The same text twice, as bytes for cairo and as UTF-16 for our drawString().
    std::vector<std::string> labels;
    std::vector<std::u16string> labels16;

    Scene(SceneKind kind, int size)
    {
        // Depth is left out of the seed, so the 16 and 24-bit runs of a kind and size draw the
        // same shapes. LINES_3 at size 64 gives 1000 + 31 + 64 = 1095.
        std::mt19937 rnd(1000 + kind * 31 + size);
        int vertices = kind == POLYGONS_10 ? 10 : kind == POLYGONS_40 ? 40 : 2;
        for (int i = 0; i < kCalls; i++) {
            std::vector<int> x, y;
            for (int k = 0; k < vertices; k++) {
                // Coordinates run from -4 to size + 3, so shapes also cross the image's edges and
                // need clipping. For size 8 the remainder is 0 to 15 and the result -4 to 11. The
                // cast to int comes before the subtraction, otherwise negative values would wrap.
                x.push_back((int)(rnd() % (unsigned)(size + 8)) - 4);
                y.push_back((int)(rnd() % (unsigned)(size + 8)) - 4);
            }
            xs.push_back(x);
            ys.push_back(y);
            rgb.push_back(rnd() & 0xFFFFFF);
            labels.push_back("Str " + std::to_string(rnd() % 1000));
            // Widening char by char is enough because the labels are plain ASCII.
            labels16.emplace_back(labels.back().begin(), labels.back().end());
        }
    }
};

// Shared by both sides so that their strokes match. Polygons, text and blits fall through to 1.
int lineWidth(SceneKind kind)
{
    return kind == LINES_3 ? 3 : kind == LINES_8 ? 8 : kind == SMOOTH_LINES ? 2 : 1;
}

// Our side of a scene: an image with its graphics and a sprite, made once; draw() paints the kCalls primitives.
struct OursSide {
    DibImage* image;
    DibImage* sprite;
    DibGraphics* g;
    Font font;

    OursSide(SceneKind kind, int depth, int size)
    {
        image = static_cast<DibImage*>(Image::createImage(size, size, depth));
        // The sprite gets the target's depth, so a blit joins two images of the same depth.
        sprite = static_cast<DibImage*>(Image::createImage(16, 16, depth));
        g = static_cast<DibGraphics*>(image->getGraphics(nullptr));
        Graphics* sg = sprite->getGdiGraphics();
        sg->setColor(Color(200, 60, 20, 0));
        // Covers pixels 2 to 13 of the 16 in each direction and leaves a two-pixel border around
        // the square.
        sg->fillRect(2, 2, 12, 12);
        delete sg;
        // The key is black, a colour the filled square does not have, so the square itself is
        // still drawn.
        if (kind == BLIT_KEY)
            sprite->setTransparentColor(Color(0, 0, 0, 0));
        g->setAntiAliasing(kind == SMOOTH_LINES);
        g->setStroke(lineWidth(kind), nullptr, 1);
        font.setFont(u"Sans", 0, 11, 0, true);
        g->setFont(font);
    }
    ~OursSide()
    {
        // The graphics goes before the image it draws into.
        delete g;
        delete sprite;
        delete image;
    }

    void draw(SceneKind kind, const Scene& s)
    {
        for (int i = 0; i < kCalls; i++) {
            // Unpacks 0xRRGGBB: 0xC83C14 becomes 200, 60, 20.
            Color c((s.rgb[i] >> 16) & 255, (s.rgb[i] >> 8) & 255, s.rgb[i] & 255, 0);
            g->setColor(c);
            const std::vector<int>& x = s.xs[i];
            const std::vector<int>& y = s.ys[i];
            switch (kind) {
            case POLYGONS_10:
            case POLYGONS_40:
                g->fillPolygon(x.data(), y.data(), (int)x.size(), false);
                break;
            case TEXT:
                g->drawString(String(s.labels16[i].c_str()), x[0], y[0]);
                break;
            case BLIT_KEY:
            case BLIT_ALPHA:
                // Subtracting half the sprite's side centres it on the point: x[0] = 0 covers
                // columns -8 to 7. The value 128 corresponds to cairo's 128 / 255.0 for the same
                // kind.
                g->drawImage(sprite, x[0] - 8, y[0] - 8, kind == BLIT_ALPHA ? 128 : 255);
                break;
            // The four line kinds end here; their width and smoothing were set once in the
            // constructor.
            default:
                g->drawLine(x[0], y[0], x[1], y[1]);
                break;
            }
        }
        benchmark::DoNotOptimize(image->pixels[0]);
    }
};

// cairo's side of the same scene.
struct CairoSide {
    cairo_surface_t* surface;
    cairo_surface_t* sprite;
    cairo_t* cr;

    CairoSide(SceneKind kind, int depth, int size)
    {
        cairo_format_t format = depth == 16 ? CAIRO_FORMAT_RGB16_565 : CAIRO_FORMAT_RGB24;
        surface = cairo_image_surface_create(format, size, size);
        // A new ARGB32 surface starts fully transparent, so the unfilled border stays see-through.
        // This is cairo's counterpart to the colour key on our side.
        sprite = cairo_image_surface_create(kind == BLIT_KEY ? CAIRO_FORMAT_ARGB32 : format, 16, 16);
        cairo_t* sc = cairo_create(sprite);
        cairo_set_source_rgb(sc, 200 / 255.0, 60 / 255.0, 20 / 255.0);
        cairo_rectangle(sc, 2, 2, 12, 12);
        cairo_fill(sc);
        cairo_destroy(sc);
        cr = cairo_create(surface);
        cairo_set_antialias(cr, kind == SMOOTH_LINES || kind == TEXT ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, lineWidth(kind));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Random polygons of 10 or 40 vertices cross themselves, so the fill rule decides which
        // inner regions stay empty.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
    }
    ~CairoSide()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(sprite);
        cairo_surface_destroy(surface);
    }

    void draw(SceneKind kind, const Scene& s)
    {
        for (int i = 0; i < kCalls; i++) {
            cairo_set_source_rgb(cr, ((s.rgb[i] >> 16) & 255) / 255.0, ((s.rgb[i] >> 8) & 255) / 255.0,
                                 (s.rgb[i] & 255) / 255.0);
            const std::vector<int>& x = s.xs[i];
            const std::vector<int>& y = s.ys[i];
            switch (kind) {
            case POLYGONS_10:
            case POLYGONS_40:
                // cairo_fill() clears the path, so each polygon starts without a current point and
                // its first cairo_line_to() acts as a move. The added 0.5 puts vertices on pixel
                // centres.
                for (size_t k = 0; k < x.size(); k++)
                    cairo_line_to(cr, x[k] + 0.5, y[k] + 0.5);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            case TEXT:
                // In cairo this point lies on the text's baseline.
                cairo_move_to(cr, x[0], y[0]);
                cairo_show_text(cr, s.labels[i].c_str());
                break;
            case BLIT_KEY:
            case BLIT_ALPHA:
                // Replaces the colour as the source, which is one reason the colour is set anew
                // for each primitive. Outside the sprite the source is transparent, so painting
                // without a rectangle changes only its 16x16 pixels.
                cairo_set_source_surface(cr, sprite, x[0] - 8, y[0] - 8);
                if (kind == BLIT_ALPHA)
                    cairo_paint_with_alpha(cr, 128 / 255.0);
                else
                    cairo_paint(cr);
                break;
            default:
                cairo_move_to(cr, x[0] + 0.5, y[0] + 0.5);
                cairo_line_to(cr, x[1] + 0.5, y[1] + 0.5);
                cairo_stroke(cr);
                break;
            }
        }
        // Makes cairo finish pending drawing inside its own timed turn.
        cairo_surface_flush(surface);
    }
};

// Both sides in turn on the same scene; the counter is cairo's time over ours (above 1: ours is faster).
void BM_Scene(benchmark::State& state)
{
    startRuntime();
    // The three ranges follow the order of the arguments in sceneArgs(): kind, depth, size.
    SceneKind kind = (SceneKind)state.range(0);
    int depth = (int)state.range(1), size = (int)state.range(2);
    Scene scene(kind, size);
    OursSide ours(kind, depth, size);
    CairoSide cairo(kind, depth, size);
    timeSideBySide(
        state, "cairo/ours", [&] { ours.draw(kind, scene); }, [&] { cairo.draw(kind, scene); });
    state.SetLabel(std::string(kNames[kind]) + " " + std::to_string(depth) + "bit " + std::to_string(size) + "x" +
                   std::to_string(size));
}

// Registers 9 kinds x 2 depths x 4 sizes = 72 argument sets.
void sceneArgs(benchmark::internal::Benchmark* b)
{
    for (int kind = LINES_1; kind <= BLIT_ALPHA; kind++)
        for (int depth : {16, 24})
            for (int size : {8, 32, 64, 256})
                b->Args({kind, depth, size});
}

BENCHMARK(BM_Scene)->Apply(sceneArgs)->Unit(benchmark::kMicrosecond);

}
