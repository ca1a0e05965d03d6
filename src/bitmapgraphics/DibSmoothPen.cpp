// Anti-aliased pen of width 2 and more: parallel sides and circular caps, each row covered between exact edge
// positions with the partial pixels at both ends blended.
#include "bitmapgraphics/DibSmoothPen.h"

#include <algorithm>
#include <utility>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/SmoothPlotter.h"
#include "mbase/Math.h"

namespace {

// The stroke's width across its rows over its width, in Q15, for slope s (Q15): 1 along an axis.
int64_t lengthFactor(int64_t s, int64_t w)
{
    if (w >= 41)
        return Math::isqrt((uint32_t)(s * s + 0x40000000));
    int64_t q = (s * s) >> 15;
    return ((((q * q) >> 15) * q) >> 19) - ((q * q) >> 18) + ((s * s) >> 16) + 0x8000;
}

// How many rows from each end take their edges from the cap entries although the sides reach them, for the half
// width hw (Q15) and slope s.
int64_t capRows(const int32_t* entry, int64_t n, int64_t hw, int64_t s)
{
    int64_t e = hw - 0x4000 - entry[0];
    if (e <= 0x2000)
        return 0;
    int64_t c = 1;
    while (c < n) {
        int64_t e2 = (hw - 0x4000 - c * s) - entry[c];
        if (e2 < 1 || e2 > e)
            break;
        c++;
        e = e2;
    }
    return c;
}

// A piece from line u0 to u0 + du along an axis (u0 the smaller end), at whole pixel v0 across it, its caps, tips
// and rows all well inside the clip: the usual rows of drawLine with no slope to step, so each row's edges are a cap
// entry or the sides' about the line. c cap rows from each end (at most (du + 1) / 2) reach past the sides.
template <typename Plot>
void axisPiece(const Plot& plot, const int32_t* entry, int64_t n, int64_t c, int64_t m, int64_t K, int64_t u0,
               int64_t v0, int64_t du)
{
    const int64_t line0 = v0 * 0x8000, sideLo = line0 + 0x4000 - (K >> 1), sideHi = sideLo + K - 0x8000;
    const int64_t H = entry[n - 1] >> 15;
    const intptr_t lineStep = plot.lineOffset(1);
    plot.tip(u0 - n, v0, H, entry, m);
    intptr_t line = plot.lineOffset(u0 + 1 - n);
    if (c == 0) {
        // The narrow widths: no cap row reaches the sides, so each is its entry either side of the line, the same
        // at both ends, and every row between has the sides' span.
        for (int64_t r = n - 1; r > 0; r--, line += lineStep) {
            if (entry[r] > 0)
                plot.span(line, line0 - entry[r], line0 + entry[r], true);
        }
        plot.sameSpans(line, lineStep, du + 1, sideLo, sideHi);
        line += (du + 1) * lineStep;
        for (int64_t r = 1; r < n; r++, line += lineStep) {
            if (entry[r] > 0)
                plot.span(line, line0 - entry[r], line0 + entry[r], true);
        }
        plot.tip(u0 + du + n, v0, H, entry, m);
        return;
    }
    for (int64_t k = 1 - n; k < c; k++, line += lineStep) {
        int64_t e = entry[k < 0 ? -k : k];
        int64_t lo = line0 - e, hi = k < -c ? line0 + e : sideHi;
        if (lo < hi)
            plot.span(line, lo, hi, true);
    }
    const int64_t sides = du - 2 * c + 1;
    if (sides > 0) {
        plot.sameSpans(line, lineStep, sides, sideLo, sideHi);
        line += sides * lineStep;
    }
    for (int64_t j = c - 1; j > -n; j--, line += lineStep) {
        int64_t e = entry[j < 0 ? -j : j];
        int64_t lo = j < -c ? line0 - e : sideLo, hi = line0 + e;
        if (lo < hi)
            plot.span(line, lo, hi, true);
    }
    plot.tip(u0 + du + n, v0, H, entry, m);
}

}  // namespace

DibSmoothPen::DibSmoothPen(DibGraphics* graphics, int width) : DibPen(DibGraphics::KIND_SMOOTH, graphics, width)
{
    setWidth(width);
}

DibSmoothPen::~DibSmoothPen()
{
    delete[] profile;
}

void DibSmoothPen::setWidth(int w)
{
    delete[] profile;
    profile = nullptr;
    profileCount = tipCount = 0;
    tipEntry = nullptr;
    tipOnOneLine = false;
    axisWidth = axisCapRows = 0;
    width = w;
    // Widths below 2 (only negative ones reach this pen) have no profile and draw nothing.
    if (w < 2)
        return;
    int capacity = (w >> 1) + 1;
    profile = new int32_t[(size_t)capacity];
    uint32_t step, k, k2;
    if (w == 2) {
        step = k = k2 = 0x10000;
    } else {
        step = 0x20000u / (uint32_t)w;
        k = (step * step) >> 16;
        k2 = (k * k) >> 16;
    }
    uint32_t c3 = (k >> 3) / 3, c5 = (k2 >> 7) / 5;
    uint32_t uw = (uint32_t)w;
    int n = 0;
    for (uint32_t i = 0; n < capacity; i++) {
        uint32_t t = i * step;
        uint32_t u = (t * t) >> 16;
        uint32_t g = 0x10000u - ((u * u) >> 19) - ((u * k) >> 20) - (u >> 1) - c3 - c5;
        int32_t entry = (int32_t)(((g * uw) >> 2) - 0x4000u);
        profile[n++] = entry;
        if (((uint32_t)entry >> 15) < i + 1 - (w == 3 ? 1u : 0u))
            break;
    }
    profileCount = n;
    int m = 0;
    while (m < n && (profile[m] >> 15) >= n - 1)
        m++;
    tipCount = m;
    // A tip whose entries share their whole part, reaching no farther than its widest, stays on one line.
    tipOnOneLine = m > 0 && m - 1 <= 2 * (profile[n - 1] >> 15);
    for (int k = 1; k < m; k++)
        tipOnOneLine = tipOnOneLine && (profile[k] >> 15) == (profile[0] >> 15);
    tipEntry = m > 0 ? profile + m - 1 : nullptr;
    axisWidth = lengthFactor(0, w) * w;
    axisCapRows = capRows(profile, n, axisWidth >> 1, 0);
}

void DibSmoothPen::drawLine(int x0, int y0, int x1, int y1)
{
    DibGraphics* g = graphics;
    DibImage* image = g->image;
    int bits = image->bitsPerPixel();
    if (profileCount == 0 || (bits != 12 && bits != 16 && bits != 24))
        return;
    const int64_t w = width, n = profileCount;
    const int32_t* entry = profile;
    int64_t X0 = (int64_t)x0 + g->tx, Y0 = (int64_t)y0 + g->ty, X1 = (int64_t)x1 + g->tx, Y1 = (int64_t)y1 + g->ty;
    int64_t ddx = X1 - X0, ddy = Y1 - Y0;
    // u along the major axis (rows of a steep line), v across it; near-horizontal lines are the same transposed.
    bool steep = (ddx < 0 ? -ddx : ddx) <= (ddy < 0 ? -ddy : ddy);
    int64_t u0 = steep ? Y0 : X0, v0 = steep ? X0 : Y0, du = steep ? ddy : ddx, dv = steep ? ddx : ddy;
    const int64_t uMin = steep ? g->clipTop : g->clipLeft, uMax = (steep ? g->clipBottom : g->clipRight) - 1;
    const int64_t vMin = steep ? g->clipLeft : g->clipTop, vMax = (steep ? g->clipRight : g->clipBottom) - 1;
    // Width 3 has no steep tip; its near-horizontal tip is the first entry alone.
    const int64_t m = width == 3 ? (steep ? 0 : 1) : tipCount;
    const bool flatTip = m <= 1 || tipOnOneLine;
    if (du < 0) {
        u0 += du;
        v0 += dv;
        du = -du;
        dv = -dv;
    }
    // The usual piece of a street along an axis: no slope, nothing clipped.
    if (dv == 0 && flatTip && du >= 2 * axisCapRows - 1 && u0 - n >= uMin && u0 + du + n <= uMax &&
        v0 - w - 2 >= vMin && v0 + w + 2 <= vMax) {
        const int64_t K = axisWidth, c = axisCapRows;
        withSmoothPlotter(image, pixelValue(), !steep,
                          [=](const auto& plot) { axisPiece(plot, entry, n, c, m, K, u0, v0, du); });
        return;
    }
    if (u0 < uMin - w) {
        if (u0 + du < uMin - w)
            return;
        int64_t t = PixelOps::mulDiv((uMin - w) - u0, dv, du);
        v0 += t;
        dv -= t;
        du -= (uMin - w) - u0;
        u0 = uMin - w;
    }
    if (u0 + du > uMax + w) {
        if (u0 > uMax + w)
            return;
        int64_t t = PixelOps::mulDiv((uMax + w) - u0 - du, dv, du);
        dv += t;
        du = (uMax + w) - u0;
    }
    if (dv < 0) {
        u0 += du;
        v0 += dv;
        du = -du;
        dv = -dv;
    }
    if (v0 + w + dv < vMin || v0 - w > vMax)
        return;
    int64_t uStep = du >= 0 ? 1 : -1;
    int64_t s = du != 0 ? (dv << 15) / du : 0;
    if (du < 0) {
        s = -s;
        du = -du;
    }
    const int64_t K = lengthFactor(s, w) * w, hw = K >> 1;
    const int64_t c = capRows(entry, n, hw, s);
    const int64_t uStart = u0 - n * uStep, uEnd = u0 + (du + n) * uStep;
    // The usual piece: caps, tips and every row's span well inside the clip (the spans reach no farther than the
    // width from the line), so no row is clipped and every span ends in a blended pixel.
    const bool inside = flatTip && std::min(uStart, uEnd) >= uMin && std::max(uStart, uEnd) <= uMax &&
                        v0 - w - 2 >= vMin && v0 + dv + w + 2 <= vMax;
    // Everything by value, the plotter too: the pixel stores could otherwise alias any of them, reloaded after each.
    withSmoothPlotter(image, pixelValue(), !steep, [=](const auto& plotter) {
        const auto plot = plotter;
        // Row edges in Q15 from v = 0, the line's position as a byte offset.
        const int64_t start = v0 * 0x8000, end = start + dv * 0x8000, across = K - 0x8000;
        const intptr_t lineStep = plot.lineOffset(uStep);
        // Where row k passes an end, its edges come from the cap entries instead of the sides.
        auto capEdges = [=](int64_t k, int64_t& lo, int64_t& hi) {
            int64_t j = du - k;
            if (k < c) {
                lo = start - entry[k < 0 ? -k : k];
                if (k < -c)
                    hi = start + entry[-k];
            }
            if (j < c) {
                hi = end + entry[j < 0 ? -j : j];
                if (j < -c)
                    lo = end - entry[-j];
            }
        };
        if (inside) {
            const int64_t H = entry[n - 1] >> 15;
            // A row of the caps.
            auto capRow = [=](int64_t k, intptr_t line) {
                int64_t lo = start + 0x4000 - hw + k * s, hi = lo + across;
                capEdges(k, lo, hi);
                if (lo < hi)
                    plot.span(line, lo, hi, true);
            };
            plot.tip(uStart, v0, H, entry, m);
            const int64_t kFrom = 1 - n, kTo = du + n - 1;
            // Rows before c and after du - c pass the caps; those between have the sides' edges alone.
            const int64_t k1 = std::min(c - 1, kTo), k2 = std::min(std::max(k1, du - c), kTo);
            intptr_t line = plot.lineOffset(u0 + kFrom * uStep);
            int64_t k = kFrom;
            for (; k <= k1; k++, line += lineStep)
                capRow(k, line);
            for (int64_t side = start + 0x4000 - hw + k * s; k <= k2; k++, side += s, line += lineStep)
                plot.span(line, side, side + across, true);
            for (; k <= kTo; k++, line += lineStep)
                capRow(k, line);
            plot.tip(uEnd, v0 + dv, H, entry, m);
            return;
        }
        auto insideU = [=](int64_t u) { return u >= uMin && u <= uMax; };
        auto insideV = [=](int64_t v) { return v >= vMin && v <= vMax; };
        // A cap tip of m entries around centre v, from line u walking away from the stroke by away per line.
        auto tip = [=](int64_t u, int64_t centre, int64_t away) {
            int64_t H = entry[n - 1] >> 15;
            if (flatTip && insideU(u) && centre - H >= vMin && centre + H <= vMax) {
                // The usual tip: one line of blended pixels, all inside the clip.
                plot.tip(u, centre, H, entry, m);
                return;
            }
            int64_t prev = 1;
            for (int64_t k = 0; k < m; k++) {
                int64_t half = H - k;
                int32_t ek = entry[m - 1 - k];
                if ((ek >> 15) != prev && k != 0) {
                    if (insideU(u))
                        plot.run(u, std::max(centre - half, vMin), std::min(centre + half, vMax));
                    u += away;
                }
                if (insideU(u)) {
                    if (insideV(centre - half))
                        plot.cover(u, centre - half, ek & 0x7FFF);
                    if (half != 0 && insideV(centre + half))
                        plot.cover(u, centre + half, ek & 0x7FFF);
                }
                prev = ek >> 15;
            }
        };
        tip(u0 - n * uStep, v0, -uStep);
        // Only the rows inside the clip are walked.
        int64_t kFrom = 1 - n, kTo = du + n - 1;
        if (uStep > 0) {
            kFrom = std::max(kFrom, uMin - u0);
            kTo = std::min(kTo, uMax - u0);
        } else {
            kFrom = std::max(kFrom, u0 - uMax);
            kTo = std::min(kTo, u0 - uMin);
        }
        // Each row steps its side edges and its line on.
        const int64_t loLimit = vMin * 0x8000, hiLimit = vMax * 0x8000;
        int64_t side = start + 0x4000 - hw + kFrom * s;
        intptr_t line = plot.lineOffset(u0 + kFrom * uStep);
        for (int64_t k = kFrom; k <= kTo; k++, side += s, line += lineStep) {
            int64_t lo = side, hi = side + across;
            capEdges(k, lo, hi);
            lo = std::max(lo, loLimit);
            hi = std::min(hi, hiLimit);
            if (lo < hi)
                plot.span(line, lo, hi, hi < hiLimit);
        }
        tip(u0 + (du + n) * uStep, v0 + dv, uStep);
    });
}

void DibSmoothPen::drawPolyline(const int* xs, const int* ys, int n)
{
    drawLines([=](const auto& line) { line(xs, ys, n); });
}

void DibSmoothPen::drawPolylines(const int* runs, size_t size)
{
    drawLines([=](const auto& line) { Graphics::forEachPolyline(runs, size, line); });
}

template <typename Lines>
void DibSmoothPen::drawLines(const Lines& lines)
{
    switch (graphics->image->bitsPerPixel()) {
    case 24:
        return drawPieces<24>(lines);
    case 16:
        return drawPieces<16>(lines);
    case 12:
        return drawPieces<12>(lines);
    default:
        return;
    }
}

template <int Bits, typename Lines>
void DibSmoothPen::drawPieces(const Lines& lines)
{
    if (profileCount == 0)
        return;
    const DibGraphics* g = graphics;
    // Rows are image rows for the pieces down a column, image columns for those along a row.
    const uint32_t pixel = pixelValue();
    const SmoothPlotter<Bits, false> down(g->image, pixel);
    const SmoothPlotter<Bits, true> along(g->image, pixel);
    const int32_t* entry = profile;
    const int64_t w = width, n = profileCount, c = axisCapRows, K = axisWidth;
    // As drawLine: width 3 has no tip down a column and a tip of one entry along a row.
    const int64_t mDown = width == 3 ? 0 : tipCount, mAlong = width == 3 ? 1 : tipCount;
    const bool downFits = mDown <= 1 || tipOnOneLine, alongFits = mAlong <= 1 || tipOnOneLine;
    const int64_t left = g->clipLeft, top = g->clipTop, right = g->clipRight - 1, bottom = g->clipBottom - 1;
    lines([&](const int* xs, const int* ys, int count) {
        for (int i = 0; i + 1 < count; i++) {
            const int64_t X0 = (int64_t)xs[i] + g->tx, Y0 = (int64_t)ys[i] + g->ty;
            const int64_t X1 = (int64_t)xs[i + 1] + g->tx, Y1 = (int64_t)ys[i + 1] + g->ty;
            if (X0 == X1 && downFits) {
                const int64_t u0 = std::min(Y0, Y1), du = Y0 < Y1 ? Y1 - Y0 : Y0 - Y1;
                if (du >= 2 * c - 1 && u0 - n >= top && u0 + du + n <= bottom && X0 - w - 2 >= left &&
                    X0 + w + 2 <= right) {
                    axisPiece(down, entry, n, c, mDown, K, u0, X0, du);
                    continue;
                }
            } else if (Y0 == Y1 && X0 != X1 && alongFits) {
                const int64_t u0 = std::min(X0, X1), du = X0 < X1 ? X1 - X0 : X0 - X1;
                if (du >= 2 * c - 1 && u0 - n >= left && u0 + du + n <= right && Y0 - w - 2 >= top &&
                    Y0 + w + 2 <= bottom) {
                    axisPiece(along, entry, n, c, mAlong, K, u0, Y0, du);
                    continue;
                }
            }
            drawLine(xs[i], ys[i], xs[i + 1], ys[i + 1]);
        }
    });
}
