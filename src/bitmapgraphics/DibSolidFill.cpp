// Whole-pixel fills: even-odd scan-line polygons with their boundary pixels, and rectangles.
#include "bitmapgraphics/DibSolidFill.h"

#include <algorithm>
#include <new>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

// Positions are 64-bit: translated map coordinates and their differences may not fit 32 bits. The fields read on
// every row come first.
//
// A side steps x by `steps` columns (times xStep) per row, as a Bresenham walk does, kept in a form that both kinds
// of side share so that the row loop does not branch on the kind: per row the remainder grows by adx mod dy, and
// its carry gives the next row's steps, adx / dy plus the carry. An x-major side (adx > dy) covers the columns from
// its x up to the one before its next x; a y-major side covers its x alone.
struct DibSolidFill::Edge {
    Edge* next;
    int64_t x;
    int64_t bottom;
    int64_t steps;
    int64_t rem;
    int64_t adxQuot;
    int64_t adxRem;
    int64_t dy;
    int xStep;
    int key;
    // While a side waits to be put back in order: the number of sides kept before it on its row.
    int keptBefore;
    int64_t xEnd;
    int64_t top;

    int64_t order() const { return x * 65536 + key; }
    // Widens lo..hi by the side's pixels on its last row.
    void endRow(int64_t& lo, int64_t& hi) const
    {
        lo = std::min(lo, std::min(x, xEnd));
        hi = std::max(hi, std::max(x, xEnd));
    }
    // Widens lo..hi by the side's pixels on this row and steps the side on to the next row.
    void stepRow(int64_t& lo, int64_t& hi)
    {
        int64_t first = x, last = first + (steps > 1 ? steps - 1 : 0) * xStep;
        x = first + steps * xStep;
        int64_t r = rem + adxRem;
        bool carry = r >= dy;
        rem = carry ? r - dy : r;
        steps = adxQuot + carry;
        lo = std::min(lo, std::min(first, last));
        hi = std::max(hi, std::max(first, last));
    }
};

namespace {

// a / b truncated; in 32 bits when both fit, which is far cheaper than a 64-bit division.
int64_t quotient(int64_t a, int64_t b)
{
    if (a >= INT32_MIN && a <= INT32_MAX && b >= INT32_MIN && b <= INT32_MAX && !(a == INT32_MIN && b == -1))
        return (int32_t)a / (int32_t)b;
    return a / b;
}

}

DibSolidFill::DibSolidFill(DibGraphics* graphics) : DibFill(2, graphics) {}

DibSolidFill::DibSolidFill(int kind, DibGraphics* graphics) : DibFill(kind, graphics) {}

DibSolidFill::~DibSolidFill()
{
    ::operator delete(edges);
}

uint32_t DibSolidFill::setColor(const Color* c)
{
    colour.value = c->value;
    const DibImage* image = graphics ? graphics->image : nullptr;
    return image ? image->toNativePixel(*c, pixel16, pixel32) : 0;
}

uint32_t DibSolidFill::pixelValue() const
{
    return graphics->image->bytesPerPixel() == 4 ? pixel32 : pixel16;
}

void DibSolidFill::fillRect(int x, int y, int w, int h)
{
    fillBox(x, y, (int64_t)x + w - 1, (int64_t)y + h - 1);
}

int DibSolidFill::effectiveCount(const int* xs, const int* ys, int n)
{
    if (n > 1 && xs[0] == xs[n - 1] && ys[0] == ys[n - 1])
        return n - 1;
    return n;
}

DibSolidFill::Edge* DibSolidFill::edgeArray(int n)
{
    if (n > edgeCapacity) {
        ::operator delete(edges);
        // The edges, then the pointers that sort them, then the active ones.
        edges = ::operator new((sizeof(Edge) + 2 * sizeof(Edge*)) * ((size_t)n + 2));
        edgeCapacity = n;
    }
    return static_cast<Edge*>(edges);
}

bool DibSolidFill::fillUpright(const int* xs, const int* ys)
{
    // Corners a, b, c, d with each side along one axis, starting with either axis.
    bool verticalFirst = xs[0] == xs[1] && ys[1] == ys[2] && xs[2] == xs[3] && ys[3] == ys[0];
    bool horizontalFirst = ys[0] == ys[1] && xs[1] == xs[2] && ys[2] == ys[3] && xs[3] == xs[0];
    if (!verticalFirst && !horizontalFirst)
        return false;
    // The scan fills such a box with both of its boundaries: its rows from top to bottom and its columns from left
    // to right, all inclusive.
    fillBox(std::min(xs[0], xs[2]), std::min(ys[0], ys[2]), std::max(xs[0], xs[2]), std::max(ys[0], ys[2]));
    return true;
}

bool DibSolidFill::fillOneRow(const int* xs, const int* ys, int n)
{
    int left = xs[0], right = xs[0];
    for (int i = 1; i < n; i++) {
        if (ys[i] != ys[0])
            return false;
        left = std::min(left, xs[i]);
        right = std::max(right, xs[i]);
    }
    // Every side lies along the row and each begins where the one before ends: together they cover the row from
    // the leftmost corner to the rightmost.
    fillBox(left, ys[0], right, ys[0]);
    return true;
}

void DibSolidFill::fillBox(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    DibGraphics* g = graphics;
    int64_t l = std::max(left + g->tx, (int64_t)g->clipLeft);
    int64_t r = std::min(right + g->tx, (int64_t)g->clipRight - 1);
    int64_t t = std::max(top + g->ty, (int64_t)g->clipTop);
    int64_t b = std::min(bottom + g->ty, (int64_t)g->clipBottom - 1);
    if (l > r || t > b)
        return;
    DibImage* image = g->image;
    const uint32_t v = pixelValue();
    uint8_t* row = image->pixels + (intptr_t)t * image->stride;
    for (int64_t y = t; y <= b; y++, row += image->stride)
        PixelOps::fillRun(row, (int)l, (int)(r - l + 1), image->bytesPerPixel(), v);
}

void DibSolidFill::fillPolygon(const int* xs, const int* ys, int n)
{
    n = effectiveCount(xs, ys, n);
    if (n < 1)
        return;
    // Most map outlines on a flat view are boxes along the axes (blocks, the strokes of straight streets), and
    // many far off on a tilted one lie on one row: drawn as such, without setting up and sorting sides.
    if ((n == 4 && fillUpright(xs, ys)) || fillOneRow(xs, ys, n))
        return;
    DibGraphics* g = graphics;
    DibImage* image = g->image;
    // A convex polygon's sides need no order among themselves, so their slopes are not worked out.
    const bool convex = isConvex(xs, ys, n);
    Edge* array = edgeArray(n);
    int kept = 0;
    SideWalk walk(g, xs, ys, n);
    Side side;
    while (walk.next(side)) {
        Edge& e = array[kept++];
        // Field by field: clearing the whole record first costs a string store per side.
        e.next = nullptr;
        e.keptBefore = 0;
        e.x = side.x;
        e.xEnd = side.xEnd;
        e.top = side.top;
        e.bottom = side.bottom;
        e.dy = e.bottom - e.top;
        e.steps = e.rem = e.adxQuot = e.adxRem = 0;
        if (e.dy == 0) {
            if (e.x > e.xEnd)
                std::swap(e.x, e.xEnd);
            e.key = (int)((((e.xEnd - e.x) - 0x80) * 0x100) & 0xFFFF);
            e.xStep = 1;
        } else if (e.x == e.xEnd) {
            // Upright: the general case below without its divisions (no column steps, the error counted up from
            // dy - 1 - dy / 2).
            e.key = 0x8000;
            e.xStep = 1;
            e.rem = e.dy - 1 - (e.dy >> 1);
        } else {
            int64_t dxs = e.xEnd - e.x;
            e.key = convex ? 0 : (int)(((quotient(dxs * 65536, e.dy) >> 8) - 0x8000) & 0xFFFF);
            int64_t adx = dxs < 0 ? -dxs : dxs;
            e.xStep = dxs >= 0 ? 1 : -1;
            // A steep side steps less than a column per row: no division.
            e.adxQuot = adx < e.dy ? 0 : quotient(adx, e.dy);
            e.adxRem = adx - e.adxQuot * e.dy;
            if (adx > e.dy) {
                // Bresenham's error starts at adx / 2 and loses dy per column: the first row takes err / dy + 1
                // columns and leaves err mod dy. Halving adx = q dy + r gives both without dividing again.
                bool odd = (e.adxQuot & 1) != 0;
                e.steps = (e.adxQuot >> 1) + 1;
                e.rem = odd ? (e.dy + e.adxRem) >> 1 : e.adxRem >> 1;
            } else {
                // The error starts at (dy - 1 when stepping left) / 2 and loses adx per row, stepping a column
                // (and regaining dy) when it falls below 0. Counted upwards from dy - 1 - err instead, the step
                // is the carry of adding adx, one row ahead.
                int64_t up = e.dy - 1 - ((e.dy - (e.xStep == -1 ? 1 : 0)) >> 1) + adx;
                e.steps = up >= e.dy ? 1 : 0;
                e.rem = up >= e.dy ? up - e.dy : up;
            }
        }
    }
    int64_t firstRow, lastRow;
    if (!walk.rows(firstRow, lastRow))
        return;
    if (convex) {
        if (image->bytesPerPixel() == 4)
            scanConvex<uint32_t>(array, kept, firstRow, lastRow, pixel32);
        else
            scanConvex<uint16_t>(array, kept, firstRow, lastRow, pixel16);
        return;
    }

    // Sorted by top; among equal tops the later side goes first. A stable insertion sort: polygons have few sides
    // and this needs no memory of its own.
    Edge** order = reinterpret_cast<Edge**>(array + edgeCapacity + 2);
    for (int i = 0; i < kept; i++) {
        Edge* e = &array[kept - 1 - i];
        int j = i;
        for (; j > 0 && order[j - 1]->top > e->top; j--)
            order[j] = order[j - 1];
        order[j] = e;
    }
    if (image->bytesPerPixel() == 4)
        scan<uint32_t>(order, kept, firstRow, lastRow, pixel32);
    else
        scan<uint16_t>(order, kept, firstRow, lastRow, pixel16);
}

namespace {

// The convexity walk of DibSolidFill::isConvex, with products in Wide: 64 bits hold them for coordinates of screen
// size, others take 128.
template <typename Wide>
bool turnsOnceOneWay(const int* xs, const int* ys, int n)
{
    int start = 0;
    while (start < n && xs[start] == xs[start + 1 < n ? start + 1 : 0] && ys[start] == ys[start + 1 < n ? start + 1 : 0])
        start++;
    if (start == n)
        return false;
    int turn = 0, verticalChanges = 0, lastVertical = 0;
    Wide prevDx = 0, prevDy = 0;
    // From the first side of some length round to it again, to compare the turn onto it.
    int a = start;
    for (int k = 0; k <= n; k++) {
        const int b = a + 1 < n ? a + 1 : 0;
        const Wide dx = (Wide)xs[b] - xs[a], dy = (Wide)ys[b] - ys[a];
        a = b;
        if (dx == 0 && dy == 0)
            continue;
        if (k > 0) {
            const Wide cross = prevDx * dy - prevDy * dx;
            if (cross == 0) {
                if (prevDx * dx + prevDy * dy < 0)
                    return false;
            } else {
                const int sign = cross > 0 ? 1 : -1;
                if (turn != 0 && sign != turn)
                    return false;
                turn = sign;
            }
        }
        if (k < n && dy != 0) {
            const int vertical = dy > 0 ? 1 : -1;
            verticalChanges += lastVertical != 0 && vertical != lastVertical;
            lastVertical = vertical;
        }
        prevDx = dx;
        prevDy = dy;
    }
    return turn != 0 && verticalChanges <= 2;
}

}

bool DibSolidFill::isConvex(const int* xs, const int* ys, int n)
{
    // Every turn between sides of non-zero length goes the same way, no side turns straight back, and the sides go
    // down and up once each: one loop around a convex outline.
    bool small = true;
    for (int i = 0; i < n && small; i++)
        small = xs[i] > -0x40000000 && xs[i] < 0x40000000 && ys[i] > -0x40000000 && ys[i] < 0x40000000;
    if (!small)
        return turnsOnceOneWay<__int128>(xs, ys, n);
    if (n == 4) {
        // Four turns of one sign, none straight, make a convex quadrilateral: a crossed one turns both ways, and
        // four turns each below a half turn cannot go round twice.
        int64_t cross[4];
        for (int i = 0; i < 4; i++) {
            const int a = (i + 3) & 3, b = (i + 1) & 3;
            cross[i] = ((int64_t)xs[i] - xs[a]) * ((int64_t)ys[b] - ys[i]) -
                       ((int64_t)ys[i] - ys[a]) * ((int64_t)xs[b] - xs[i]);
        }
        if ((cross[0] > 0 && cross[1] > 0 && cross[2] > 0 && cross[3] > 0) ||
            (cross[0] < 0 && cross[1] < 0 && cross[2] < 0 && cross[3] < 0))
            return true;
    }
    return turnsOnceOneWay<int64_t>(xs, ys, n);
}

template <typename Pixel>
void DibSolidFill::scanConvex(Edge* edges, int kept, int64_t firstRow, int64_t lastRow, Pixel v)
{
    DibGraphics* g = graphics;
    DibImage* image = g->image;
    const int64_t clipLeft = g->clipLeft, clipRight = g->clipRight;
    uint8_t* row = image->pixels + (intptr_t)firstRow * image->stride;
    for (int64_t y = firstRow; y <= lastRow; y++, row += image->stride) {
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (int i = 0; i < kept; i++) {
            Edge* e = &edges[i];
            if (e->top > y || e->bottom < y)
                continue;
            if (e->bottom == y) {
                e->endRow(lo, hi);
                continue;
            }
            e->stepRow(lo, hi);
        }
        int64_t a = std::max(lo, clipLeft), b = std::min(hi, clipRight - 1);
        if (a <= b)
            fillPixels(reinterpret_cast<Pixel*>(row) + a, (int)(b - a + 1), v);
    }
}

template <typename Pixel>
void DibSolidFill::scan(Edge** order, int kept, int64_t firstRow, int64_t lastRow, Pixel v)
{
    DibGraphics* g = graphics;
    DibImage* image = g->image;
    const int64_t clipLeft = g->clipLeft, clipRight = g->clipRight;
    // The active sides in order, as an array of pointers after the sorted ones.
    Edge** active = order + kept;
    int count = 0;
    // Puts e before the first side whose order value is not below e's. The active sides are in order of x (the row
    // walk takes out every side that falls behind, and an insertion keeps the order), and a side of smaller x has a
    // smaller order value: so the place is found from `bound` down, an index at or after the first side of e's x,
    // then forward by order value among the sides of e's x.
    auto insertActive = [active, &count](Edge* e, int bound) {
        int at = bound;
        while (at > 0 && active[at - 1]->x >= e->x)
            at--;
        int64_t key = e->order();
        while (at < count && active[at]->order() < key)
            at++;
        // Rotated in one pass; the lists are short, and a call to move memory would cost more.
        for (; at < count; at++)
            std::swap(e, active[at]);
        active[count++] = e;
    };
    int nextEdge = 0;
    uint8_t* row = image->pixels + (intptr_t)firstRow * image->stride;
    for (int64_t y = firstRow; y <= lastRow; y++, row += image->stride) {
        while (nextEdge < kept && order[nextEdge]->top == y)
            insertActive(order[nextEdge++], count);
        bool inside = false;
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        Edge* reinsert = nullptr;
        int64_t lastKeptX = INT64_MIN;
        int out = 0;
        for (int i = 0; i < count; i++) {
            Edge* e = active[i];
            if (e->bottom == y) {
                e->endRow(lo, hi);
            } else {
                // Both ends of the side's pixels widen the span, whichever way it crosses: a side that runs
                // across its neighbour within the row keeps every pixel.
                inside = !inside;
                e->stepRow(lo, hi);
                if (e->x < lastKeptX) {
                    // Its place is before the last side kept so far.
                    e->next = reinsert;
                    e->keptBefore = out;
                    reinsert = e;
                } else {
                    lastKeptX = e->x;
                    active[out++] = e;
                }
            }
            if (lo <= hi && (i + 1 == count || (!inside && hi < active[i + 1]->x))) {
                int64_t a = std::max(lo, clipLeft), b = std::min(hi, clipRight - 1);
                if (a <= b)
                    fillPixels(reinterpret_cast<Pixel*>(row) + a, (int)(b - a + 1), v);
                lo = INT64_MAX;
                hi = INT64_MIN;
            }
        }
        count = out;
        // Each side put back moves the places of the later ones by at most one.
        for (int moved = 0; reinsert; moved++) {
            Edge* e = reinsert;
            reinsert = e->next;
            insertActive(e, std::min(count, e->keptBefore + moved));
        }
    }
}
