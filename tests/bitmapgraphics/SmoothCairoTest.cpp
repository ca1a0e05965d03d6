// Anti-aliased pens and the anti-aliased fill beside cairo on the same seeded geometry: per-pixel coverage must
// agree within the tolerances stated below.
#include "BitmapTestRuntime.h"

#include <cairo/cairo.h>

#include <cmath>
#include <random>

#include "mawt/Color.h"

namespace {

// Coverage is compared as the green channel of white drawn on black (0..255), over the pixels either side covers.
// The pens approximate the cross-section by a series, give a thin line 1.375 pixels of coverage per row and
// blend in 1/256 steps; the fill covers from the left side to one pixel past the right one and draws
// near-horizontal sides as lines of full coverage; cairo integrates exactly. Stated tolerance: lines differ by
// at most 20 levels on average and by more than a quarter of full coverage on at most 15% of their pixels;
// fat polygons by at most 12 levels on average and a quarter on at most 10%.
const double LINE_MEAN = 20.0, LINE_FAR_SHARE = 0.15;
const double POLYGON_MEAN = 12.0, POLYGON_FAR_SHARE = 0.10;

class SmoothCairoTest : public BitmapTestRuntime {
protected:
    struct Diff {
        double mean = 0;
        // Share of covered pixels more than a quarter of full coverage apart.
        double farShare = 0;
    };
    Diff compare(DibImage* ours, cairo_surface_t* theirs)
    {
        cairo_surface_flush(theirs);
        const uint8_t* data = cairo_image_surface_get_data(theirs);
        int stride = cairo_image_surface_get_stride(theirs);
        double sum = 0;
        int covered = 0;
        Diff d;
        for (int y = 0; y < ours->getHeight(); y++)
            for (int x = 0; x < ours->getWidth(); x++) {
                int a = (ours->getPixel(x, y) >> 8) & 0xFF;
                int b = (reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 8) & 0xFF;
                if (a == 0 && b == 0)
                    continue;
                covered++;
                sum += std::abs(a - b);
                d.farShare += std::abs(a - b) > 64;
            }
        d.mean = covered ? sum / covered : 0;
        d.farShare = covered ? d.farShare / covered : 0;
        return d;
    }
};

TEST_F(SmoothCairoTest, LinesOfEveryWidthAgreeWithCairo)
{
    std::mt19937 rng(31);
    for (int width : {1, 2, 3, 5, 8, 16, 41}) {
        for (int i = 0; i < 6; i++) {
            DibImage* image = makeImage(128, 128, 24);
            DibGraphics* g = graphicsOf(image);
            g->setAntiAliasing(true);
            g->setColor(Color(255, 255, 255, 0));
            g->setStroke(width, nullptr, 1);
            int x0 = 10 + rng() % 108, y0 = 10 + rng() % 108, x1 = 10 + rng() % 108, y1 = 10 + rng() % 108;
            g->drawLine(x0, y0, x1, y1);
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 128, 128);
            cairo_t* cr = cairo_create(s);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, width);
            cairo_set_line_cap(cr, width == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
            cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
            cairo_stroke(cr);
            Diff d = compare(image, s);
            EXPECT_LT(d.mean, LINE_MEAN) << "width " << width << " line " << x0 << "," << y0 << "-" << x1 << "," << y1;
            EXPECT_LT(d.farShare, LINE_FAR_SHARE) << "width " << width << " line " << x0 << "," << y0 << "-" << x1 << "," << y1;
            cairo_destroy(cr);
            cairo_surface_destroy(s);
            delete g;
            delete image;
        }
    }
}

TEST_F(SmoothCairoTest, SmoothPolygonsAgreeWithCairo)
{
    std::mt19937 rng(12);
    for (int i = 0; i < 20; i++) {
        DibImage* image = makeImage(128, 128, 24);
        DibGraphics* g = graphicsOf(image);
        g->setAntiAliasing(true);
        g->setColor(Color(255, 255, 255, 0));
        // Fat convex polygons (near-horizontal sides are drawn as lines of full coverage, which slivers overdo).
        int n = 3 + rng() % 8;
        std::vector<double> angles;
        for (int k = 0; k < n; k++)
            angles.push_back((k + (rng() % 500) / 1000.0) * 2 * M_PI / n);
        std::vector<int> xs, ys;
        for (double a : angles) {
            xs.push_back((int)std::lround(64 + 50 * std::cos(a)));
            ys.push_back((int)std::lround(64 + 50 * std::sin(a)));
        }
        g->fillPolygon(xs.data(), ys.data(), n, false);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 128, 128);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int k = 0; k < n; k++)
            cairo_line_to(cr, xs[k] + 0.5, ys[k] + 0.5);
        cairo_close_path(cr);
        cairo_fill(cr);
        Diff d = compare(image, s);
        EXPECT_LT(d.mean, POLYGON_MEAN) << "polygon " << i;
        EXPECT_LT(d.farShare, POLYGON_FAR_SHARE) << "polygon " << i;
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        delete g;
        delete image;
    }
}

}
