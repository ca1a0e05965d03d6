// Anti-aliased polygon fill: fractional coverage at both ends of every span, near-horizontal sides drawn as
// anti-aliased lines; rectangles as the solid fill.
#include "bitmapgraphics/DibSmoothFill.h"

#include <algorithm>
#include <new>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

// x in 16.16 held in 64 bits: a map coordinate beyond 32767 pixels would not fit 32.
struct DibSmoothFill::Edge {
    Edge* next;
    int64_t x;
    int64_t xEnd;
    int64_t top;
    // Exclusive: the side leaves the active list on this row, so a side ending where the next
    // begins gives one crossing, not two.
    int64_t bottom;
    int64_t slope;
    // Signed rows per column in 16.16, left at zero for sides that are not steep.
    int64_t rise;
    // True when x moves a whole pixel or more per row, that is, when the side lies nearer the
    // horizontal.
    bool steep;
};

namespace {
const int64_t ONE = 0x10000;
const int64_t HORIZONTAL_SLOPE = 0x40000000;
}

DibSmoothFill::DibSmoothFill(DibGraphics* graphics) : DibSolidFill(3, graphics) {}

// One block holds n + 2 edges followed by n + 2 edge pointers. Growing it drops the old contents,
// so no pointer into it may be kept across calls.
DibSmoothFill::Edge* DibSmoothFill::edgeArray(int n)
{
    if (n > edgeCapacity) {
        ::operator delete(edges);
        edges = ::operator new((sizeof(Edge) + sizeof(Edge*)) * ((size_t)n + 2));
        edgeCapacity = n;
    }
    return static_cast<Edge*>(edges);
}

void DibSmoothFill::blend(int64_t x, int64_t y, int coverage)
{
    DibImage* image = graphics->image;
    uint8_t* p = image->pixels + (intptr_t)y * image->stride + (intptr_t)x * image->bytesPerPixel();
    PixelOps::blendCoverage(p, image->bitsPerPixel(), pixelValue(), coverage);
}

// Coverage one minus c, with the weights of the pens for the complement.
void DibSmoothFill::blendInverse(int64_t x, int64_t y, int c)
{
    DibImage* image = graphics->image;
    uint8_t* p = image->pixels + (intptr_t)y * image->stride + (intptr_t)x * image->bytesPerPixel();
    // A Q15 fraction whose rounded share is taken off the full weight: at 24 bits, 0x4000 gives
    // 256 - 128 = 128.
    int f = c & 0x7FFF;
    switch (image->bitsPerPixel()) {
    case 24:
        *reinterpret_cast<uint32_t*>(p) =
            PixelOps::blend24(*reinterpret_cast<uint32_t*>(p), pixel32, 256 - ((f + 0x40) >> 7));
        break;
    case 16:
        *reinterpret_cast<uint16_t*>(p) =
            PixelOps::blend16(*reinterpret_cast<uint16_t*>(p), pixel16, 32 - ((f + 0x200) >> 10));
        break;
    case 12:
        *reinterpret_cast<uint16_t*>(p) =
            PixelOps::blend12(*reinterpret_cast<uint16_t*>(p), pixel16, 16 - ((f + 0x400) >> 11));
        break;
    default:
        break;
    }
}

// Walks from the side's top end column by column, sharing each between row and row + 1 as c and
// 0x8000 - c. From (0, 10) to (4, 12) perColumn is 0x4000: column 0 covers row 10 fully, column 1
// halves rows 10 and 11, column 2 covers row 11 fully.
void DibSmoothFill::drawFlatSide(const Edge& e, int64_t y)
{
    DibGraphics* g = graphics;
    int64_t step = e.xEnd >= e.x ? 1 : -1;
    int64_t col = e.x >> 16, endCol = e.xEnd >> 16;
    int64_t perColumn = (e.rise < 0 ? -e.rise : e.rise) / 2;
    int64_t c = 0x8000;
    int64_t row = y;
    // Columns beyond the clip's near side are skipped, the coverage and rows moved on as if walked.
    int64_t skip = 0;
    if (step > 0 && col < g->clipLeft)
        skip = g->clipLeft - col;
    else if (step < 0 && col > g->clipRight - 1)
        skip = col - (g->clipRight - 1);
    if (skip > 0) {
        if ((endCol - col) * step < skip)
            return;
        col += skip * step;
        c -= skip * perColumn;
        if (c < 0) {
            // Rounds up to the rows needed to bring c back to zero or more: c = -0x4000 moves one
            // row down and becomes 0x4000.
            int64_t down = (-c + 0x7FFF) / 0x8000;
            row += down;
            c += down * 0x8000;
        }
    }
    for (; (endCol - col) * step >= 0; col += step) {
        // Columns and rows each move one way only, so the first step past the far side or the
        // bottom ends the walk.
        if (col < g->clipLeft || col > g->clipRight - 1 || row > g->clipBottom - 1)
            return;
        blend(col, row, (int)c);
        if (row + 1 <= g->clipBottom - 1)
            blend(col, row + 1, (int)(0x8000 - c));
        c -= perColumn;
        while (c < 0) {
            row++;
            c += 0x8000;
        }
    }
}

// Scanline fill by the even-odd rule: the active list holds the sides crossing the current row in
// order of x, and each crossing toggles inside.
void DibSmoothFill::fillPolygon(const int* xs, const int* ys, int n)
{
    n = effectiveCount(xs, ys, n);
    if (n < 1)
        return;
    DibGraphics* g = graphics;
    DibImage* image = g->image;
    Edge* array = edgeArray(n);
    const int64_t clipLeft = g->clipLeft, clipRight = g->clipRight;
    int kept = 0;
    SideWalk walk(g, xs, ys, n);
    Side side;
    while (walk.next(side)) {
        Edge e = {};
        e.x = side.x * ONE;
        e.xEnd = side.xEnd * ONE;
        e.top = side.top;
        e.bottom = side.bottom;
        int64_t dy = e.bottom - e.top;
        if (dy == 0) {
            if (e.x > e.xEnd)
                std::swap(e.x, e.xEnd);
            e.slope = HORIZONTAL_SLOPE;
            e.rise = 0;
            // Has drawFlatSide draw it; with top equal to bottom it then leaves the active list on
            // the same row without toggling inside.
            e.steep = true;
        } else {
            e.slope = (e.xEnd - e.x) / dy;
            e.steep = (e.slope < 0 ? -e.slope : e.slope) >= ONE;
            if (e.steep)
                e.rise = (dy << 16) / ((e.xEnd - e.x) >> 16);
        }
        array[kept++] = e;
    }
    int64_t firstRow, lastRow;
    if (!walk.rows(firstRow, lastRow))
        return;

    // The pointers follow the block's full capacity, not n, since the block may have been sized
    // for a larger polygon.
    Edge** order = reinterpret_cast<Edge**>(array + edgeCapacity + 2);
    // Reversed because insertActive puts a side before those of equal x: sides A, B with the same
    // top and x go in as B, A and end up as A, B.
    for (int i = 0; i < kept; i++)
        order[i] = &array[kept - 1 - i];
    std::stable_sort(order, order + kept, [](const Edge* a, const Edge* b) { return a->top < b->top; });

    int bpp = image->bytesPerPixel();
    uint32_t v = pixelValue();
    int nextEdge = 0;
    Edge* active = nullptr;
    auto insertActive = [&active](Edge* e) {
        Edge** link = &active;
        while (*link && (*link)->x < e->x)
            link = &(*link)->next;
        e->next = *link;
        *link = e;
    };
    for (int64_t y = firstRow; y <= lastRow; y++) {
        while (nextEdge < kept && order[nextEdge]->top == y) {
            Edge* e = order[nextEdge++];
            if (e->steep)
                drawFlatSide(*e, y);
            insertActive(e);
        }
        uint8_t* row = image->pixels + (intptr_t)y * image->stride;
        bool inside = false;
        int64_t spanStart = 0;
        Edge* reinsert = nullptr;
        int64_t lastKeptX = INT64_MIN;
        Edge** link = &active;
        while (*link) {
            Edge* e = *link;
            if (e->bottom == y) {
                *link = e->next;
                continue;
            }
            int64_t x = e->x;
            e->x += e->slope;
            inside = !inside;
            // drawFlatSide has already shaded the partial columns, so a span starts at the next
            // whole pixel and ends at the previous one.
            if (e->steep)
                x = inside ? (x + ONE - 1) & ~(ONE - 1) : x & ~(ONE - 1);
            if (inside) {
                spanStart = x;
            } else {
                int64_t lo = std::max(spanStart, clipLeft * ONE), hi = std::min(x, (clipRight - 1) * ONE);
                if (lo < hi) {
                    int64_t loPixel = lo >> 16, hiPixel = hi >> 16;
                    // The first pixel gets what lies right of lo, the pixel after hi's gets hi's
                    // fraction. From 2.25 to 5.5, pixel 2 is covered by 3/4, pixels 3 to 5 fully
                    // and pixel 6 by half.
                    blendInverse(loPixel, y, (int)((lo >> 1) & 0x7FFF));
                    if (hiPixel > loPixel)
                        PixelOps::fillRun(row, (int)(loPixel + 1), (int)(hiPixel - loPixel), bpp, v);
                    if (hiPixel + 1 <= clipRight - 1)
                        blend(hiPixel + 1, y, (int)((hi >> 1) & 0x7FFF));
                }
            }
            // The step took this side left of one already kept, so it is set aside and inserted
            // again after the row, which keeps the list sorted for the next.
            if (e->x < lastKeptX) {
                *link = e->next;
                e->next = reinsert;
                reinsert = e;
            } else {
                lastKeptX = e->x;
                link = &e->next;
            }
        }
        while (reinsert) {
            Edge* e = reinsert;
            reinsert = e->next;
            insertActive(e);
        }
    }
}
