// The widest pen: the outline polygon of the stroke with mitred joins, filled by the graphics' polygon fill.
#include "bitmapgraphics/DibOutlinePen.h"

#include <algorithm>
#include <cstdint>

#include "bitmapgraphics/DibGraphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Math.h"
#include "mbase/TrigTables.h"

namespace {

// Direction angle of (dx, dy) in 4096ths of a turn, 0 pointing down (+y), 1024 right (+x); differences too wide
// for the table's int arguments are halved together, which keeps the angle.
int angleOf(int64_t dx, int64_t dy, const TrigTables& trig)
{
    while (dx > INT32_MAX / 2 || dx < -(INT32_MAX / 2) || dy > INT32_MAX / 2 || dy < -(INT32_MAX / 2)) {
        dx /= 2;
        dy /= 2;
    }
    return trig.atan2((int)dx, (int)dy);
}

bool inside(const Rectangle& r, int x, int y)
{
    return x >= r.x && (int64_t)x - r.x < r.width && y >= r.y && (int64_t)y - r.y < r.height;
}

// Whether the stroke of the segment may reach the clip: its bounding box grown by the width (more than a mitre
// reaches) meets it. A segment with both ends off the clip may still cross it.
bool reaches(const Rectangle& r, int x0, int y0, int x1, int y1, int width)
{
    int64_t left = (int64_t)std::min(x0, x1) - width, right = (int64_t)std::max(x0, x1) + width;
    int64_t top = (int64_t)std::min(y0, y1) - width, bottom = (int64_t)std::max(y0, y1) + width;
    return right >= r.x && left < (int64_t)r.x + r.width && bottom >= r.y && top < (int64_t)r.y + r.height;
}

}

DibOutlinePen::DibOutlinePen(DibGraphics* graphics, int width) : DibThinPen(DibGraphics::KIND_OUTLINE, graphics, width) {}

void DibOutlinePen::drawLine(int x0, int y0, int x1, int y1)
{
    int xs[2] = {x0, x1}, ys[2] = {y0, y1};
    drawPolyline(xs, ys, 2);
}

void DibOutlinePen::drawPolyline(const int* xs, const int* ys, int n)
{
    if (n < 2)
        return;
    TrigTables trig;
    auto S = [&trig](int angle) { return (int64_t)trig.sine[angle & (TrigTables::SINE_STEPS - 1)]; };
    Rectangle clip;
    graphics->getClipBounds(clip);
    int i = 0;
    for (;;) {
        while (i < n - 1 && !reaches(clip, xs[i], ys[i], xs[i + 1], ys[i + 1], width))
            i++;
        if (i > n - 2)
            return;
        // Left points of this run, two ints each; the fill may take the scratch over, so it is asked per run.
        int* left = reinterpret_cast<int*>(graphics->getScratch(8 * n));
        points.reset();
        int end = n;
        int kept = 0;
        for (int j = i; j < end; j++) {
            int aIn = j == i ? 0 : angleOf((int64_t)xs[j] - xs[j - 1], (int64_t)ys[j] - ys[j - 1], trig);
            int aOut = j == end - 1 ? aIn : angleOf((int64_t)xs[j + 1] - xs[j], (int64_t)ys[j + 1] - ys[j], trig);
            if (j == i)
                aIn = aOut;
            if (aIn - aOut < -0x7FF)
                aIn += 0x1000;
            if (aIn - aOut > 0x7FF)
                aOut += 0x1000;
            int turn = aIn - aOut < 0 ? aOut - aIn : aIn - aOut;
            if (turn > 0x514 || (j != i && j != end - 1 && !inside(clip, xs[j + 1], ys[j + 1]))) {
                end = j + 1;
                aOut = aIn;
            }
            int mid = (aIn + aOut) / 2;
            int64_t den = 2 * S(aIn - mid + 0x400);
            int64_t ox = S(mid + 0x400) * width / den;
            int64_t oy = S(mid + 0x800) * width / den;
            int lx = Math::clampToInt(xs[j] - ox), ly = Math::clampToInt(ys[j] - oy);
            left[2 * kept] = lx;
            left[2 * kept + 1] = ly;
            kept++;
            if (j == i)
                points.add(lx, ly);
            points.add(Math::clampToInt(xs[j] + ox), Math::clampToInt(ys[j] + oy));
        }
        for (int k = kept - 1; k >= 0; k--)
            points.add(left[2 * k], left[2 * k + 1]);
        fillOutline();
        i = end - 1;
    }
}

// The outline is filled in the pen's colour, which setStroke may have made differ from the fill colour.
void DibOutlinePen::fillOutline()
{
    DibGraphics* g = graphics;
    uint32_t savedFill = g->fillColor.value;
    g->fillColor.value = colour.value;
    g->fillDirty = true;
    g->fillPolygon(points.xs, points.ys, points.count, false);
    g->fillColor.value = savedFill;
    g->fillDirty = true;
}
