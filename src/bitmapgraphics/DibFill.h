// Base of the fills that paint rectangles and polygons of one colour straight into a DibGraphics' image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/PixelOps.h"

class Color;

class DibFill {
public:
    DibFill(int kind, DibGraphics* graphics) : kind(kind), graphics(graphics) {}
    virtual ~DibFill() = default;
    DibFill(const DibFill&) = delete;
    DibFill& operator=(const DibFill&) = delete;

    // The fill of the wanted kind (3 anti-aliased, else 2) in colour: current when it has that kind, else a new
    // one (current is deleted). The fourth argument is not used.
    static DibFill* obtain(DibGraphics* g, DibFill* current, const Color* colour, int ignored, bool antiAlias);

    virtual int setGraphics(DibGraphics* g);
    // User coordinates; the fill translates and clips.
    virtual void fillPolygon(const int* xs, const int* ys, int n) = 0;
    virtual void fillRect(int x, int y, int w, int h) = 0;

    int kind;
    DibGraphics* graphics;

protected:
    // A polygon side in device pixels, upper end first.
    struct Side {
        int64_t x;
        int64_t xEnd;
        int64_t top;
        int64_t bottom;
    };

    // The sides of a closed polygon from its last point to its first, the first point being the starting previous
    // point; keeps the extent of the sides it hands out for the quick rejection.
    class SideWalk {
    public:
        SideWalk(const DibGraphics* g, const int* xs, const int* ys, int n);
        // The next side that reaches the clip's rows, translated and cut at the clip's top; false at the end.
        bool next(Side& side);
        // The rows to draw; false when nothing can be drawn.
        bool rows(int64_t& firstRow, int64_t& lastRow) const;

    private:
        const DibGraphics* g;
        const int* xs;
        const int* ys;
        int i;
        int64_t prevX;
        int64_t prevY;
        int64_t minTop = INT64_MAX;
        int64_t maxBottom = INT64_MIN;
        int64_t minX = INT64_MAX;
        int64_t maxX = INT64_MIN;
    };
};

// Inline: the fills take a side per call, and a call between writing a side and reading it back costs more than
// the walk itself.
inline DibFill::SideWalk::SideWalk(const DibGraphics* g, const int* xs, const int* ys, int n)
    : g(g), xs(xs), ys(ys), i(n - 1), prevX((int64_t)xs[0] + g->tx), prevY((int64_t)ys[0] + g->ty)
{
}

inline bool DibFill::SideWalk::next(Side& side)
{
    for (; i >= 0; i--) {
        int64_t cx = (int64_t)xs[i] + g->tx, cy = (int64_t)ys[i] + g->ty;
        // On equal rows the previous point is the top.
        if (cy < prevY)
            side = {cx, prevX, cy, prevY};
        else
            side = {prevX, cx, prevY, cy};
        prevX = cx;
        prevY = cy;
        if (side.top > g->clipBottom - 1 || side.bottom < g->clipTop)
            continue;
        if (side.top < g->clipTop) {
            side.x += PixelOps::mulDiv(side.xEnd - side.x, g->clipTop - side.top, side.bottom - side.top);
            side.top = g->clipTop;
        }
        minTop = std::min(minTop, side.top);
        maxBottom = std::max(maxBottom, side.bottom);
        // Both ends count, so a polygon that only reaches the clip with its lower part is still drawn.
        minX = std::min({minX, side.x, side.xEnd});
        maxX = std::max({maxX, side.x, side.xEnd});
        i--;
        return true;
    }
    return false;
}

inline bool DibFill::SideWalk::rows(int64_t& firstRow, int64_t& lastRow) const
{
    if (minTop == INT64_MAX || minX > g->clipRight - 1 || maxX < g->clipLeft)
        return false;
    firstRow = std::max(minTop, (int64_t)g->clipTop);
    lastRow = std::min(maxBottom, (int64_t)g->clipBottom - 1);
    return firstRow <= lastRow;
}
