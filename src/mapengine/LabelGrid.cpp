// The collision mask of the texts of one draw: one bit per grid cell of the screen.
#include "mapengine/LabelGrid.h"

#include <algorithm>
#include <cstring>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mbase/Memory.h"

LabelGrid::~LabelGrid()
{
    mbaseFree(bits);
}

bool LabelGrid::setSize(MapTransform* v)
{
    view = v;
    view3D = v && v->instanceof(OID_MAPVIEW3D) ? v : nullptr;
    width = v && v->canvas ? v->canvas->width : 0;
    height = v && v->canvas ? v->canvas->height : 0;
    int n = width > 0 && height > 0 ? rowWords() * rows() : 0;
    if (n != wordCount) {
        mbaseFree(bits);
        bits = n > 0 ? static_cast<uint32_t*>(mbaseMallocArray(n, sizeof(uint32_t))) : nullptr;
        wordCount = n;
    }
    if (bits)
        memset(bits, 0, sizeof(uint32_t) * wordCount);
    return view3D != nullptr;
}

bool LabelGrid::cells(int left, int top, int right, int bottom, int& c0, int& r0, int& c1, int& r1) const
{
    if (left > right || top > bottom || !bits || !view)
        return false;
    int m = (1 << cellShift) - 1;
    int ox = view->centerX & m, oy = view->centerY & m;
    int maxColumn = rowWords() * 32 - 1, maxRow = rows() - 1;
    c0 = std::max(0, (left + ox) >> cellShift);
    r0 = std::max(0, (top + oy) >> cellShift);
    c1 = std::min(maxColumn, (right - 1 + ox) >> cellShift);
    r1 = std::min(maxRow, (bottom - 1 + oy) >> cellShift);
    return c0 <= c1 && r0 <= r1;
}

void LabelGrid::mark(int left, int top, int right, int bottom)
{
    int c0, r0, c1, r1;
    if (!cells(left, top, right, bottom, c0, r0, c1, r1))
        return;
    int stride = rowWords();
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++)
            bits[r * stride + (c >> 5)] |= 1u << (c & 31);
}

bool LabelGrid::test(int left, int top, int right, int bottom)
{
    int c0, r0, c1, r1;
    if (!cells(left, top, right, bottom, c0, r0, c1, r1))
        return false;
    int stride = rowWords();
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++)
            if (bits[r * stride + (c >> 5)] & 1u << (c & 31))
                return true;
    return false;
}

bool LabelGrid::nearPolyline(int x, int y, const PointBuffer& points, int distance)
{
    int64_t limit = (int64_t)distance * distance;
    if (points.count < 1)
        return false;
    if (points.count == 1) {
        int64_t dx = x - points.x[0], dy = y - points.y[0];
        return dx * dx + dy * dy <= limit;
    }
    for (int i = 1; i < points.count; i++) {
        int64_t ax = points.x[i - 1], ay = points.y[i - 1], bx = points.x[i], by = points.y[i];
        int64_t ex = bx - ax, ey = by - ay;
        bool alongX = (ex < 0 ? -ex : ex) > (ey < 0 ? -ey : ey);
        bool within = alongX ? x >= std::min(ax, bx) && x <= std::max(ax, bx)
                             : y >= std::min(ay, by) && y <= std::max(ay, by);
        int64_t length2 = ex * ex + ey * ey;
        if (!within || length2 == 0)
            continue;
        double area2 = (double)(ex * (y - ay) - ey * (x - ax));
        if (area2 * area2 / (double)length2 + 0.5 <= (double)limit)
            return true;
    }
    return false;
}
