// Anti-aliased one-pixel pen: two pixels per step across the line, their coverages summing to its cross-section.
#include "bitmapgraphics/DibSmoothThinPen.h"

#include <utility>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/SmoothPlotter.h"

// Draws a one-pixel line with blended edges, cutting it to the clip itself. The translated ends
// become u along the longer axis and v across it, so one loop serves steep and flat lines. The
// line is turned until v grows, cut to the clip, then walked one u at a time while E tells how the
// cross-section W is shared between v and v + 1.
DibSmoothThinPen::DibSmoothThinPen(DibGraphics* graphics) : DibThinPen(DibGraphics::KIND_SMOOTH_THIN, graphics, 1) {}

void DibSmoothThinPen::drawLine(int x0, int y0, int x1, int y1)
{
    DibGraphics* g = graphics;
    DibImage* image = g->image;
    int bits = image->bitsPerPixel();
    if (bits != 12 && bits != 16 && bits != 24)
        return;
    // 64-bit throughout: translated ends and their products may not fit 32 bits.
    int64_t X0 = (int64_t)x0 + g->tx, Y0 = (int64_t)y0 + g->ty, X1 = (int64_t)x1 + g->tx, Y1 = (int64_t)y1 + g->ty;
    int64_t dx = X1 - X0, dy = Y1 - Y0;
    if (dx == 0 && dy == 0) {
        if (X0 >= g->clipLeft && X0 < g->clipRight && Y0 >= g->clipTop && Y0 < g->clipBottom)
            withSmoothPlotter(image, pixelValue(), false, [&](const auto& plot) { plot.put(Y0, X0); });
        return;
    }
    // u runs along the major axis, v across it.
    bool steep = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    int64_t u0 = steep ? Y0 : X0, v0 = steep ? X0 : Y0, du = steep ? dy : dx, dv = steep ? dx : dy;
    int64_t uMin = steep ? g->clipTop : g->clipLeft, uMax = (steep ? g->clipBottom : g->clipRight) - 1;
    int64_t vMin = steep ? g->clipLeft : g->clipTop, vMax = (steep ? g->clipRight : g->clipBottom) - 1;
    // The flag is true when the plotter's first coordinate is a column; on steep lines u is the
    // row, as in the single point above.
    withSmoothPlotter(image, pixelValue(), !steep, [&](const auto& plot) {
        if (dv < 0) {
            u0 += du;
            v0 += dv;
            du = -du;
            dv = -dv;
        }
        if (v0 < vMin) {
            // Also catches dv of 0, so the division below never meets it.
            if (v0 + dv < vMin)
                return;
            int64_t t = PixelOps::mulDiv(vMin - v0, du, dv);
            u0 += t;
            du -= t;
            dv -= vMin - v0;
            v0 = vMin;
        }
        if (du == 0)
            return;
        int64_t s = (dv << 15) / (du < 0 ? -du : du);
        int64_t count, a = s, uStep;
        if (du < 0) {
            count = -du;
            uStep = -1;
            if (u0 > uMax) {
                count -= u0 - uMax;
                v0 += ((u0 - uMax) * a) >> 15;
                u0 = uMax;
            }
            if (u0 - count < uMin)
                count = u0 - uMin;
        } else {
            count = du;
            uStep = 1;
            if (u0 < uMin) {
                count -= uMin - u0;
                v0 += ((uMin - u0) * a) >> 15;
                u0 = uMin;
            }
            if (u0 + count > uMax)
                count = uMax - u0;
        }
        if (count < 0)
            return;
        // W is sqrt(1 + s * s) in Q15, by the series 1 + s^2 / 2 - s^4 / 8, and wm1 is its part
        // above one pixel. At 45 degrees a is 0x8000, h 0x4000, wm1 0x3000 and W 0xB000, or 1.375.
        uint32_t h = (uint32_t)((a * a) >> 16);
        int64_t wm1 = (int64_t)h - ((h * h) >> 16);
        int64_t W = wm1 + 0x8000;
        int64_t step = (int64_t)(((uint32_t)W * (uint32_t)a) >> 15);
        int64_t E = W, v = v0, u = u0;
        // Steps left before v passes the clip. v + 1 may be written only while this is above 0;
        // the loop has no other check across the line.
        int64_t free = vMax - v0;
        for (int64_t i = 0; i <= count; i++, u += uStep) {
            if (free < 0)
                return;
            if (free == 0) {
                // The last column inside the clip: single pixels until the line leaves it.
                for (; i <= count && E >= 0; i++, u += uStep) {
                    if (E >= 0x8000)
                        plot.put(u, v);
                    else
                        plot.cover(u, v, (int)E);
                    E -= step;
                }
                return;
            }
            // At slope one half wm1 is 3840, W 36608 and step 18304. E runs 36608, 18304, 0: v
            // full, then 18304 on each pixel, then v + 1 full. The next step takes E below 0, so v
            // moves on and E is 18304 again.
            if (E >= 0x8000) {
                plot.put(u, v);
                plot.cover(u, v + 1, (int)wm1);
            } else if (E < wm1) {
                plot.put(u, v + 1);
                plot.cover(u, v, (int)wm1);
            } else {
                plot.cover(u, v, (int)E);
                plot.cover(u, v + 1, (int)(W - E));
            }
            E -= step;
            if (E < 0) {
                v += 1;
                free -= 1;
                E += W;
            }
        }
    });
}
