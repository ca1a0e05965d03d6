// Pen of widths 2 to 64: a pixel disc swept along each segment, collected as one span per row and painted once.
#include "bitmapgraphics/DibDiscPen.h"

#include <algorithm>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

namespace {
const int32_t EMPTY = 0x7FFFFFFF;
const int64_t WALK_MARGIN = 1024;
}

DibDiscPen::DibDiscPen(DibGraphics* graphics, int width) : DibPen(DibGraphics::KIND_DISC, graphics, width)
{
    setWidth(width);
}

DibDiscPen::~DibDiscPen()
{
    delete[] outlineXs;
}

void DibDiscPen::setWidth(int w)
{
    width = w;
    spanRows = 0;
    capRun = 0;
    radius = w / 2;
    // Widths below 2 (only negative ones reach this pen) have no disc and draw nothing.
    if (radius < 1) {
        quarter = halfCount = 0;
        return;
    }
    int px[64], py[64];
    int m = 0;
    int x = 0, y = radius, d = 1 - radius;
    while (x < y && m < 62) {
        px[m] = x;
        py[m] = y;
        m++;
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            y -= 1;
            if (capRun == 0)
                capRun = m + 1;
        }
        x += 1;
    }
    int diag = 0;
    if (x == y) {
        px[m] = y;
        py[m] = y;
        m++;
        diag = 1;
    }
    quarter = 2 * m - diag - 1;
    halfCount = 2 * quarter + 1;
    int a = m - diag;
    if (quarter > outlineCapacity) {
        delete[] outlineXs;
        int size = 10 * quarter + 1;
        outlineXs = new int[2 * (size_t)size];
        outlineYs = outlineXs + size;
        outlineCapacity = quarter;
    }
    int q = quarter;
    for (int j = 0; j < m; j++) {
        int k = m - 1 - j;
        auto put = [this](int i, int ox, int oy) {
            outlineXs[i] = ox;
            outlineYs[i] = oy;
        };
        put(j, px[j], py[j]);
        put(j + a, py[k], px[k]);
        put(j + q, py[j], -px[j]);
        put(j + q + a, px[k], -py[k]);
        put(j + 2 * q, -px[j], -py[j]);
        put(j + 2 * q + a, -py[k], -px[k]);
        put(j + 3 * q, -py[j], px[j]);
        put(j + 3 * q + a, -px[k], py[k]);
        put(j + 4 * q, px[j], py[j]);
        put(j + 4 * q + a, py[k], px[k]);
    }
}

void DibDiscPen::begin()
{
    DibGraphics* g = graphics;
    int rows = std::max(g->imageHeight, g->clipBottom);
    bool clean = spans && scratchOwner == g && scratchUse == g->scratchUses() && rows <= spanRows;
    int32_t* table = reinterpret_cast<int32_t*>(g->getScratch(8 * rows));
    if (!clean || table != spans) {
        for (int r = 0; r < rows; r++) {
            table[2 * r] = EMPTY;
            table[2 * r + 1] = -EMPTY;
        }
    }
    spans = table;
    scratchOwner = g;
    scratchUse = g->scratchUses();
    spanRows = rows;
    firstRow = spanRows + 1;
    lastRow = -1;
}

void DibDiscPen::add(int64_t row, int64_t x)
{
    if (row < graphics->clipTop || row >= graphics->clipBottom)
        return;
    int r = (int)row;
    int32_t* span = spans + 2 * r;
    int32_t v = (int32_t)x;
    if (span[0] == EMPTY) {
        span[0] = span[1] = v;
    } else {
        span[0] = std::min(span[0], v);
        span[1] = std::max(span[1], v);
    }
    // Every stored row is remembered here, so the flush always empties the table again.
    firstRow = std::min(firstRow, r);
    lastRow = std::max(lastRow, r);
}

void DibDiscPen::addOutline(int start, int count, int dir, int64_t x, int64_t y)
{
    int last = 5 * quarter;
    for (int k = 0; k < count; k++) {
        int i = start + k * dir;
        if (i < 0 || i > last)
            continue;
        add(y + outlineYs[i], x + outlineXs[i]);
    }
}

void DibDiscPen::flush()
{
    DibGraphics* g = graphics;
    DibImage* image = g->image;
    int from = std::max(firstRow, g->clipTop), to = std::min(lastRow, g->clipBottom - 1);
    uint32_t v = pixelValue();
    for (int r = from; r <= to; r++) {
        int32_t* span = spans + 2 * r;
        int32_t lo = span[0], hi = span[1];
        span[0] = EMPTY;
        span[1] = -EMPTY;
        if (lo == EMPTY)
            continue;
        lo = std::max(lo, g->clipLeft);
        hi = std::min(hi, g->clipRight - 1);
        if (lo <= hi)
            PixelOps::fillRun(image->pixels + (intptr_t)r * image->stride, lo, hi - lo + 1, image->bytesPerPixel(), v);
    }
    firstRow = spanRows + 1;
    lastRow = -1;
}

void DibDiscPen::segment(int64_t X, int64_t Y, int64_t X1, int64_t Y1, bool first, int& state)
{
    const int r = radius, q = quarter;
    if (q == 0)
        return;
    int64_t ddx = X1 - X, ddy = Y1 - Y;
    int direction = ddy < 0 ? 2 : 1;
    if (ddx != 0 || ddy != 0) {
        if ((state & direction) == 0)
            flush();
        if (ddy != 0)
            state = direction;
    }
    int sx = ddx >= 0 ? 1 : -1, sy = ddy >= 0 ? 1 : -1;
    int64_t adx = ddx < 0 ? -ddx : ddx, ady = ddy < 0 ? -ddy : ddy;
    bool steep = adx < ady;
    int64_t major = steep ? ady : adx, minor = steep ? adx : ady;
    const int64_t startX = X, startY = Y;
    // Centre after i steps of the walk, in closed form; err is the walk's error there.
    auto centre = [&](int64_t i, int64_t& cx, int64_t& cy, int64_t& err) {
        __int128 acc = (__int128)(major >> 1) + (__int128)i * minor;
        int64_t m = major == 0 ? 0 : (int64_t)(acc / major);
        err = major == 0 ? 0 : (int64_t)(acc - (__int128)m * major);
        cx = startX + sx * (steep ? m : i);
        cy = startY + sy * (steep ? i : m);
    };
    // Discs centred far outside the clip cannot show, so the walk is limited to the steps whose centre lies in the
    // clip grown by a wide margin: a line of any length costs only the steps near the clip, and lines that stay
    // within the margin are walked whole.
    const DibGraphics* g = graphics;
    const int64_t margin = r + 2 + WALK_MARGIN;
    const int64_t bl = (int64_t)g->clipLeft - margin, bt = (int64_t)g->clipTop - margin;
    const int64_t br = (int64_t)g->clipRight + margin, bb = (int64_t)g->clipBottom + margin;
    auto before = [&](int64_t i) {
        int64_t cx, cy, e;
        centre(i, cx, cy, e);
        return (sx > 0 ? cx < bl : cx > br) || (sy > 0 ? cy < bt : cy > bb);
    };
    auto after = [&](int64_t i) {
        int64_t cx, cy, e;
        centre(i, cx, cy, e);
        return (sx > 0 ? cx > br : cx < bl) || (sy > 0 ? cy > bb : cy < bt);
    };
    int64_t lo = 0, hi = major + 1;
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    const int64_t iStart = lo;
    lo = iStart, hi = major + 1;
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        if (!after(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    const int64_t iEnd = lo; // centres iStart .. iEnd - 1 lie in the grown clip
    if (iStart >= iEnd)
        return;
    // The stroke is the union of the discs it sweeps, so whole discs at skipped centres just outside the grown clip
    // carry each row's span on beyond the clip, as the full walk would.
    auto disc = [this](int64_t cx, int64_t cy) {
        for (int i = 0; i < halfCount; i++) {
            add(cy + outlineYs[i], cx - outlineXs[i]);
            add(cy + outlineYs[i], cx + outlineXs[i]);
        }
    };
    int64_t err;
    if (iStart > 0) {
        centre(iStart - 1, X, Y, err);
        disc(X, Y);
    }
    centre(iStart, X, Y, err);
    if ((first && iStart == 0) || iStart > 0)
        disc(X, Y);
    if (major == 0)
        return;
    // The walk runs from step iStart; its last visible step is iEnd - 1 (a centre), so iterations up to it.
    const int64_t stop = std::min(major, iEnd);
    int A = (1 - sx) * q, B = (sy + 2) * q;
    if (steep) {
        int dir = sx == sy ? 1 : -1;
        int C = sx == 1 ? 3 : 1;
        for (int64_t i = iStart; i < stop; i++) {
            err += adx;
            if (err >= ady) {
                addOutline(C * q, capRun, dir, X, Y);
                err -= ady;
                X += sx;
                addOutline((4 - C) * q, capRun, dir, X, Y);
            }
            Y += sy;
            if (i == ady - 1) {
                addOutline(B + halfCount - 1, halfCount, -1, X, Y);
            } else {
                add(Y, X - r);
                add(Y, X + r);
            }
        }
        if (stop < major)
            disc(X, Y);
        return;
    }
    int dir = sx == sy ? -1 : 1;
    int D = sy == 1 ? 2 : 4;
    bool started = iStart > 0;
    for (int64_t i = iStart; i < stop; i++) {
        err += ady;
        if (err >= adx) {
            if (started) {
                addOutline(D * q, capRun, dir, X, Y);
            } else {
                addOutline(A, halfCount, 1, X, Y);
                started = true;
            }
            err -= adx;
            Y += sy;
            addOutline((6 - D) * q, capRun, dir, X, Y);
        }
        X += sx;
        if (!started || i == adx - 1) {
            addOutline(A, halfCount, 1, X, Y);
            started = true;
        }
    }
    if (stop < major)
        disc(X, Y);
}

void DibDiscPen::drawLine(int x0, int y0, int x1, int y1)
{
    begin();
    int state = 3;
    const DibGraphics* g = graphics;
    segment((int64_t)x0 + g->tx, (int64_t)y0 + g->ty, (int64_t)x1 + g->tx, (int64_t)y1 + g->ty, true, state);
    flush();
}

void DibDiscPen::drawPolyline(const int* xs, const int* ys, int n)
{
    if (n < 2)
        return;
    begin();
    int state = 3;
    const DibGraphics* g = graphics;
    for (int i = 0; i + 1 < n; i++)
        segment((int64_t)xs[i] + g->tx, (int64_t)ys[i] + g->ty, (int64_t)xs[i + 1] + g->tx, (int64_t)ys[i + 1] + g->ty,
                i == 0, state);
    flush();
}
