// Whole-pixel fills: even-odd scan-line polygons with their boundary pixels, and rectangles.
#include "bitmapgraphics/DibSolidFill.h"

#include <algorithm>
#include <new>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

// Positions are 64-bit: translated map coordinates and their differences may not fit 32 bits.
struct DibSolidFill::Edge {
    Edge* next;
    int64_t x;
    int64_t xEnd;
    int64_t top;
    int64_t bottom;
    int64_t adx;
    int64_t dy;
    int key;
    bool xMajor;
    int xStep;
    int64_t err;

    int64_t order() const { return x * 65536 + key; }
};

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
    DibGraphics* g = graphics;
    int64_t left = (int64_t)x + g->tx, top = (int64_t)y + g->ty, width = w, height = h;
    if (left < g->clipLeft) {
        width -= g->clipLeft - left;
        left = g->clipLeft;
    }
    if (top < g->clipTop) {
        height -= g->clipTop - top;
        top = g->clipTop;
    }
    if (left + width >= g->clipRight)
        width = g->clipRight - left;
    if (top + height >= g->clipBottom)
        height = g->clipBottom - top;
    if (width <= 0 || height <= 0)
        return;
    DibImage* image = g->image;
    uint32_t v = pixelValue();
    uint8_t* row = image->pixels + (intptr_t)top * image->stride;
    for (int64_t r = 0; r < height; r++, row += image->stride)
        PixelOps::fillRun(row, (int)left, (int)width, image->bytesPerPixel(), v);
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
        // The edges, then the pointers that sort them.
        edges = ::operator new((sizeof(Edge) + sizeof(Edge*)) * ((size_t)n + 2));
        edgeCapacity = n;
    }
    return static_cast<Edge*>(edges);
}

void DibSolidFill::fillPolygon(const int* xs, const int* ys, int n)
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
        e.x = side.x, e.xEnd = side.xEnd, e.top = side.top, e.bottom = side.bottom;
        e.dy = e.bottom - e.top;
        if (e.dy == 0) {
            if (e.x > e.xEnd)
                std::swap(e.x, e.xEnd);
            e.key = (int)((((e.xEnd - e.x) - 0x80) * 0x100) & 0xFFFF);
            e.xStep = 1;
        } else {
            int64_t dxs = e.xEnd - e.x;
            e.key = (int)(((((dxs * 65536) / e.dy) >> 8) - 0x8000) & 0xFFFF);
            e.adx = dxs < 0 ? -dxs : dxs;
            e.xStep = dxs >= 0 ? 1 : -1;
            e.xMajor = e.adx > e.dy;
            e.err = e.xMajor ? e.adx >> 1 : (e.dy - (e.xStep == -1 ? 1 : 0)) >> 1;
        }
        array[kept++] = e;
    }
    int64_t firstRow, lastRow;
    if (!walk.rows(firstRow, lastRow))
        return;

    // Sorted by top; among equal tops the later side goes first.
    Edge** order = reinterpret_cast<Edge**>(array + edgeCapacity + 2);
    for (int i = 0; i < kept; i++)
        order[i] = &array[kept - 1 - i];
    std::stable_sort(order, order + kept, [](const Edge* a, const Edge* b) { return a->top < b->top; });

    int bpp = image->bytesPerPixel();
    uint32_t v = pixelValue();
    int nextEdge = 0;
    Edge* active = nullptr;
    auto insertActive = [&active](Edge* e) {
        Edge** link = &active;
        while (*link && (*link)->order() < e->order())
            link = &(*link)->next;
        e->next = *link;
        *link = e;
    };
    for (int64_t y = firstRow; y <= lastRow; y++) {
        while (nextEdge < kept && order[nextEdge]->top == y)
            insertActive(order[nextEdge++]);
        uint8_t* row = image->pixels + (intptr_t)y * image->stride;
        bool inside = false;
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        Edge* reinsert = nullptr;
        Edge** link = &active;
        int64_t lastKeptX = INT64_MIN;
        while (*link) {
            Edge* e = *link;
            if (e->bottom == y) {
                *link = e->next;
                lo = std::min(lo, std::min(e->x, e->xEnd));
                hi = std::max(hi, std::max(e->x, e->xEnd));
            } else {
                int64_t first = e->x, last;
                if (!e->xMajor) {
                    last = e->x;
                    e->err -= e->adx;
                    if (e->err < 0) {
                        e->x += e->xStep;
                        e->err += e->dy;
                    }
                } else {
                    // The steps of this row at once: err falls below 0 after err / dy + 1 of them.
                    int64_t k = e->err / e->dy + 1;
                    e->x += k * e->xStep;
                    e->err -= k * e->dy;
                    e->err += e->adx;
                    last = e->x - e->xStep;
                }
                int64_t left = std::min(first, last), right = std::max(first, last);
                inside = !inside;
                if (inside)
                    lo = std::min(lo, left);
                else
                    hi = std::max(hi, right);
                if (e->x < lastKeptX) {
                    *link = e->next;
                    e->next = reinsert;
                    reinsert = e;
                } else {
                    lastKeptX = e->x;
                    link = &e->next;
                }
            }
            Edge* following = *link;
            if (lo <= hi && (!following || (!inside && hi < following->x))) {
                int64_t a = std::max(lo, clipLeft), b = std::min(hi, clipRight - 1);
                if (a <= b)
                    PixelOps::fillRun(row, (int)a, (int)(b - a + 1), bpp, v);
                lo = INT64_MAX;
                hi = INT64_MIN;
            }
        }
        while (reinsert) {
            Edge* e = reinsert;
            reinsert = e->next;
            insertActive(e);
        }
    }
}
