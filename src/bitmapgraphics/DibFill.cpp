// Base of the fills that paint rectangles and polygons of one colour straight into a DibGraphics' image.
#include "bitmapgraphics/DibFill.h"

#include <algorithm>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibSmoothFill.h"
#include "bitmapgraphics/PixelOps.h"

DibFill* DibFill::obtain(DibGraphics* g, DibFill* current, const Color* colour, int ignored, bool antiAlias)
{
    (void)ignored;
    int wanted = antiAlias ? 3 : 2;
    DibSolidFill* fill;
    if (current && current->kind == wanted) {
        fill = static_cast<DibSolidFill*>(current);
    } else {
        delete current;
        fill = antiAlias ? new DibSmoothFill(g) : new DibSolidFill(g);
    }
    fill->setColor(colour);
    return fill;
}

int DibFill::setGraphics(DibGraphics* g)
{
    graphics = g;
    return 1;
}

DibFill::SideWalk::SideWalk(const DibGraphics* g, const int* xs, const int* ys, int n)
    : g(g), xs(xs), ys(ys), i(n - 1), prevX((int64_t)xs[0] + g->tx), prevY((int64_t)ys[0] + g->ty)
{
}

bool DibFill::SideWalk::next(Side& side)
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

bool DibFill::SideWalk::rows(int64_t& firstRow, int64_t& lastRow) const
{
    if (minTop == INT64_MAX || minX > g->clipRight - 1 || maxX < g->clipLeft)
        return false;
    firstRow = std::max(minTop, (int64_t)g->clipTop);
    lastRow = std::min(maxBottom, (int64_t)g->clipBottom - 1);
    return firstRow <= lastRow;
}
