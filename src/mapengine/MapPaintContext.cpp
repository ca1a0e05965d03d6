// What a map painter hands to the shared drawing routines: the canvas (whose point buffers the strokers borrow)
// and the current view; also the bevelled frame, the halo text, the polyline stroker and the arrow stroker.
#include "mapengine/MapPaintContext.h"

#include <cstdint>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapView.h"
#include "mapengine/PerspectiveProjection.h"
#include "mapengine/PointBuffer.h"
#include "mawt/Color.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/Math.h"
#include "mbase/String.h"

namespace {

// 16.16 to whole pixels, rounded.
int round16(int64_t v)
{
    // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
    return (int)((v + 32768) >> 16);
}

// Fills and outlines one closed outline of count points in buffer, through the view when one is given.
void emitOutline(Graphics* g, PointBuffer& buffer, int count, int tag, int halfWidth, bool fill, bool outline,
                 const Color* fillColour, const Color* outlineColour, MapTransform* v, PointBuffer& work)
{
    buffer.count = count;
    if (v) {
        // The points are clipped in place, so buffer is both input and result. halfWidth is in
        // 1/256 pixel; its whole pixels plus one go along as the margin.
        if (!v->clipPolyline(buffer.x, buffer.y, count, tag, buffer, true, (halfWidth >> 8) + 1, work))
            return;
        buffer.count = v->compactPoints(buffer.x, buffer.y, buffer.count, tag);
    }
    // Fewer than three points enclose no area, whether given that way or left over from clipping
    // and compacting.
    if (buffer.count <= 2)
        return;
    if (fill) {
        // A null colour keeps the current one of g. With a fill colour but no outline colour, the
        // outline therefore takes the fill colour. The colour set here stays set on return.
        if (fillColour)
            g->setColor(*fillColour);
        g->fillPolygon(buffer.x, buffer.y, buffer.count, false);
    }
    if (outline) {
        if (outlineColour)
            g->setColor(*outlineColour);
        g->drawPolyline(buffer.x, buffer.y, buffer.count);
    }
}

// The unit direction (16.16) from (x0, y0) to (x1, y1), 0 for equal points. The difference of two ints can leave
// the int range (far points of a tilted view): it is halved until it fits, which keeps its direction.
void unitStep(int x0, int y0, int x1, int y1, int& ux, int& uy)
{
    int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
    // The lower bound is -INT32_MAX, so that either component can still be negated as an int. A dx
    // of 3,000,000,000 is halved once, and dy with it.
    while (dx > INT32_MAX || dx < -INT32_MAX || dy > INT32_MAX || dy < -INT32_MAX) {
        dx /= 2;
        dy /= 2;
    }
    ux = (int)dx;
    uy = (int)dy;
    Math::normalize(ux, uy);
}

// A thin step from (x0, y0) to (x1, y1) through the view.
void thinStep(Graphics* g, int x0, int y0, int x1, int y1, int tag, MapTransform* v, PointBuffer& buffer,
              PointBuffer& work)
{
    buffer.ensureCapacity(2, false);
    buffer.x[0] = x0;
    buffer.y[0] = y0;
    buffer.x[1] = x1;
    buffer.y[1] = y1;
    // The two points are clipped in place as an open line, with a margin of one pixel.
    if (!v->clipPolyline(buffer.x, buffer.y, 2, tag, buffer, false, 1, work))
        return;
    buffer.count = v->compactPoints(buffer.x, buffer.y, buffer.count, tag);
    // A step that shrinks to a single point is not drawn.
    if (buffer.count > 1)
        g->drawPolyline(buffer.x, buffer.y, buffer.count);
}

}

// Borrows the canvas's stroke and work buffers, which drawArrow uses too, so two of these calls
// must not overlap in time. Without useView the points are drawn as they stand, neither clipped
// nor compacted.
void MapPaintContext::drawPolyline(Graphics* g, const int* xs, const int* ys, int n, int tag, int width, bool fill,
                                   bool outline, const Color* fillColour, const Color* outlineColour, bool useView)
{
    strokePolyline(g, xs, ys, n, tag, width, fill, outline, fillColour, outlineColour, useView ? view : nullptr,
                   canvas->strokeBuffer, canvas->workBuffer);
}

// Null colours make fill and outline both use the current colour of g.
void MapPaintContext::drawPolylinePlain(Graphics* g, const int* xs, const int* ys, int n, int tag, int width,
                                        bool useView)
{
    drawPolyline(g, xs, ys, n, tag, width, true, true, nullptr, nullptr, useView);
}

// Touches neither the canvas nor the context's own view: the caller brings the view, which may be
// null, and both buffers.
void MapPaintContext::strokePolylineWith(Graphics* g, const int* xs, const int* ys, int n, int tag, int width,
                                         MapTransform* v, PointBuffer& buffer, PointBuffer& work)
{
    strokePolyline(g, xs, ys, n, tag, width, true, true, nullptr, nullptr, v, buffer, work);
}

void MapPaintContext::drawArrow(Graphics* g, int x1, int y1, int x2, int y2, int tag, bool shaft, int width,
                                bool useView)
{
    strokeArrow(g, x1, y1, x2, y2, tag, shaft, width, useView ? view : nullptr, canvas->strokeBuffer,
                canvas->workBuffer);
}

// Draws two nested frames. With flag set the inner one is light at the top left and dark at the
// bottom right, which looks raised; without it the shades turn round and the box looks sunken. The
// far lines lie at x + width and y + height, so a width of 10 spans 11 pixel columns.
void MapPaintContext::drawBevelRect(Graphics* g, int x, int y, int width, int height, bool flag)
{
    Color saved = g->getColor();
    int x2 = x + width, y2 = y + height;
    g->setColor(flag ? Color::black() : Color::gray());
    g->drawLine(x, y, x2, y);
    g->drawLine(x, y, x, y2);
    g->setColor(flag ? Color::white() : Color::black());
    g->drawLine(x + 1, y + 1, x2 - 1, y + 1);
    g->drawLine(x + 1, y + 1, x + 1, y2 - 1);
    g->setColor(flag ? Color::darkGray() : Color::lightGray());
    g->drawLine(x2 - 1, y + 1, x2 - 1, y2 - 1);
    g->drawLine(x + 1, y2 - 1, x2 - 1, y2 - 1);
    // Drawn last, these two lines take over the corners they share with the first two.
    g->setColor(flag ? Color::black() : Color::white());
    g->drawLine(x2, y, x2, y2);
    g->drawLine(x, y2, x2, y2);
    g->setColor(saved);
}

void MapPaintContext::drawHaloString(Graphics* g, const String& text, int x, int y, const Color& haloColour,
                                     const Color& textColour, bool centred, FontMetrics* metrics)
{
    static const int offsets[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // Without metrics the text is not centred but starts at x. The metrics must belong to the font
    // set in g, or the centre is off.
    if (centred && metrics)
        x -= metrics->stringWidth(text) / 2;
    // Moving the origin lets the halo offsets serve as coordinates; the opposite translate at the
    // end restores it.
    g->translate(x, y);
    // The halo is the text drawn eight times, one pixel off in each direction, beneath the final
    // text. Equal colours would only thicken the letters, so it is left out.
    if (haloColour.value != textColour.value) {
        g->setColor(haloColour);
        for (const int* o : offsets)
            g->drawString(text, o[0], o[1]);
    }
    g->setColor(textColour);
    g->drawString(text, 0, 0);
    g->translate(-x, -y);
}

// Widths are in 1/256 pixel. A wide line becomes one or more closed outlines, each collected in
// buffer and handed to emitOutline. xs and ys must not point into buffer or work, which are
// overwritten while the points are still being read.
void MapPaintContext::strokePolyline(Graphics* g, const int* xs, const int* ys, int n, int tag, int width, bool fill,
                                     bool outline, const Color* fillColour, const Color* outlineColour,
                                     MapTransform* v, PointBuffer& buffer, PointBuffer& work)
{
    if (n < 2)
        return;
    // Below 300, about 1.2 pixels, the line is a plain polyline in the current colour; fill,
    // outline and both colours are ignored.
    if (width < 300) {
        if (!v) {
            g->drawPolyline(xs, ys, n);
            return;
        }
        // The caller's points are const and compactPoints works in place, hence the copy.
        buffer.ensureCapacity(n, false);
        for (int i = 0; i < n; i++) {
            buffer.x[i] = xs[i];
            buffer.y[i] = ys[i];
        }
        int m = v->compactPoints(buffer.x, buffer.y, n, tag);
        if (m > 1)
            g->drawPolyline(buffer.x, buffer.y, m);
        return;
    }
    // One pixel comes off before halving: a width of 768 (3 pixels) gives h = 256, one pixel to
    // each side.
    const int64_t h = (width - 256) / 2;
    // Far points of a tilted view: the half width shrinks with depth; below half a pixel the line turns thin.
    PerspectiveProjection* projection = nullptr;
    if (v && v->instanceof(OID_MAPVIEW3D)) {
        MapView* mv = static_cast<MapView*>(v);
        if (mv->rotationX != 0)
            projection = mv->projection;
    }
    auto screenHalf = [&](int i) -> int64_t {
        // This decides just where the line counts as thin; the outline points themselves are
        // offset by the full h.
        return projection && ys[i] < 0 ? projection->scaleLength((int)h, ys[i]) : h;
    };
    // An outline takes two slots per point, one for each side, so 2n slots hold the longest one
    // and the two sides cannot meet.
    buffer.ensureCapacity(2 * n + 2, false);
    const int cap = buffer.capacity;
    int start = 0;
    while (start < n - 1) {
        // A point of the far side too thin to be an outline: skipped, or drawn as a thin step.
        int64_t hs = screenHalf(start);
        // 128 is half a pixel to each side. From a quarter pixel (64) at either end the step is
        // still drawn thin; below that it is dropped. No outline is in progress here, so buffer
        // can serve as scratch while work holds the two points.
        if (projection && hs < 128) {
            int64_t next = screenHalf(start + 1);
            if (hs >= 64 || next >= 64)
                thinStep(g, xs[start], ys[start], xs[start + 1], ys[start + 1], tag, v, work, buffer);
            start++;
            continue;
        }
        // The left-hand side fills buffer from the front, the right-hand side from the back.
        int left = 0, right = cap - 1;
        int firstDx = 0, firstDy = 0, prevDx = 0, prevDy = 0;
        bool turned = false;
        int end = start;
        for (int k = start; k < n - 1; k++) {
            // A repeated point has no direction and adds no corner, but end still moves past it.
            if (xs[k + 1] == xs[k] && ys[k + 1] == ys[k]) {
                end = k + 1;
                continue;
            }
            int dx, dy;
            unitStep(xs[k], ys[k], xs[k + 1], ys[k + 1], dx, dy);
            // Halved: 15 fraction bits, so that products stay within 31 bits.
            dx /= 2;
            dy /= 2;
            int64_t nx = -(int64_t)dy * 2, ny = (int64_t)dx * 2; // the left-hand normal, 16.16
            if (left == 0) {
                firstDx = dx;
                firstDy = dy;
                int64_t ox = (h * nx) >> 8, oy = (h * ny) >> 8;
                buffer.x[left] = round16(((int64_t)xs[k] * 65536) + ox);
                buffer.y[left++] = round16(((int64_t)ys[k] * 65536) + oy);
                buffer.x[right] = round16(((int64_t)xs[k] * 65536) - ox);
                buffer.y[right--] = round16(((int64_t)ys[k] * 65536) - oy);
            } else {
                // Directions have 15 fraction bits, so the products have 30 and 1 << 24 is 1/64.
                // turned is set once a segment points about 89 degrees or more away from the first
                // one, and stays set for this outline.
                int64_t dot = (int64_t)prevDx * dx + (int64_t)prevDy * dy;
                if (!turned && (int64_t)firstDx * dx + (int64_t)firstDy * dy < (1 << 24))
                    turned = true;
                bool seen = false;
                if (turned)
                    for (int i = start; i < k && !seen; i++)
                        seen = xs[i] == xs[k] && ys[i] == ys[k];
                // A turn of more than a right angle, or a return to an earlier point, would fold
                // the outline over itself. It stops at point k, which end already holds from the
                // previous round, and the next outline starts there. A repeated point also counts
                // as seen, which merely splits the line.
                if (turned && (dot < 0 || seen))
                    break;
                int64_t cross = ((int64_t)prevDx * dy - (int64_t)prevDy * dx) >> 15;
                int64_t ox, oy;
                int64_t pnx = -(int64_t)prevDy * 2, pny = (int64_t)prevDx * 2;
                // cos of the turn in 16.16
                int64_t cosTurn = dot >> 14;
                // Turns below about half a degree need no miter. Those beyond about 156 degrees
                // would give a spike, so they take the new segment's plain offset; the limit also
                // keeps denom above 5536, well away from zero.
                if ((cross >= 256 || cross < -255) && cosTurn > -(int64_t)60000) {
                    // The miter: the two offset lines meet at h (n1 + n2) / (1 + cos).
                    int64_t denom = 65536 + cosTurn;
                    // For h = 256 and a turn from +x to +y the normals are (0, 1) and (-1, 0) and
                    // the cosine is 0, so the left corner lies at (-1, +1) pixels from the point
                    // and the right one opposite.
                    ox = (h * ((pnx + nx) * 65536 / denom)) >> 8;
                    oy = (h * ((pny + ny) * 65536 / denom)) >> 8;
                } else {
                    ox = (h * nx) >> 8;
                    oy = (h * ny) >> 8;
                }
                buffer.x[left] = round16(((int64_t)xs[k] * 65536) + ox);
                buffer.y[left++] = round16(((int64_t)ys[k] * 65536) + oy);
                buffer.x[right] = round16(((int64_t)xs[k] * 65536) - ox);
                buffer.y[right--] = round16(((int64_t)ys[k] * 65536) - oy);
            }
            prevDx = dx;
            prevDy = dy;
            end = k + 1;
            // The outline ends where the line gets thinner than half a pixel to each side; the
            // outer loop goes on from there with thin steps.
            if (projection && screenHalf(k + 1) < 128)
                break;
        }
        if (left == 0) {
            // All remaining points are equal, so end is n - 1 and the loop finishes without
            // drawing them.
            start = end > start ? end : start + 1;
            continue;
        }
        // The end cap at the last point of this outline.
        int64_t nx = -(int64_t)prevDy * 2, ny = (int64_t)prevDx * 2;
        int64_t ox = (h * nx) >> 8, oy = (h * ny) >> 8;
        buffer.x[left] = round16(((int64_t)xs[end] * 65536) + ox);
        buffer.y[left++] = round16(((int64_t)ys[end] * 65536) + oy);
        buffer.x[right] = round16(((int64_t)xs[end] * 65536) - ox);
        buffer.y[right--] = round16(((int64_t)ys[end] * 65536) - oy);
        // Join the halves: the right-hand side follows the left-hand side back to the start.
        int count = left;
        // The right-hand side was stored backwards, so reading upwards runs from the end cap to
        // the start. count never passes i, so no point is overwritten before it is copied.
        for (int i = right + 1; i < cap; i++) {
            buffer.x[count] = buffer.x[i];
            buffer.y[count++] = buffer.y[i];
        }
        emitOutline(g, buffer, count, tag, (int)h, fill, outline, fillColour, outlineColour, v, work);
        buffer.ensureCapacity(2 * n + 2, false);
        // The next outline starts at the same point with a cap of its own, so no gap opens along
        // the line.
        start = end;
    }
}

// Puts an arrowhead at the middle of the step, in the current colour. For (0, 0) to (100, 0) and a
// width of 2048 (8 pixels), half is 4 pixels: the tip is at (54, 0), the base corners at (46, 4)
// and (46, -4), and the shaft's tail at (38, 0). Equal end points give no direction, and all of
// these fall on one point.
void MapPaintContext::strokeArrow(Graphics* g, int x1, int y1, int x2, int y2, int tag, bool shaft, int width,
                                  MapTransform* v, PointBuffer& buffer, PointBuffer& work)
{
    int dx, dy;
    unitStep(x1, y1, x2, y2, dx, dy);
    int64_t half = width / 2;
    int64_t ux = (half * dx) >> 8, uy = (half * dy) >> 8; // 16.16
    int64_t vx = -uy, vy = ux;
    // The sum times 32768 is the midpoint in 16.16, which keeps its half pixel.
    int64_t mx = ((int64_t)x1 + x2) * 32768, my = ((int64_t)y1 + y2) * 32768;
    buffer.ensureCapacity(4, false);
    buffer.x[0] = round16(mx + ux);
    buffer.y[0] = round16(my + uy);
    buffer.x[1] = round16(mx - ux + vx);
    buffer.y[1] = round16(my - uy + vy);
    buffer.x[2] = round16(mx - ux - vx);
    buffer.y[2] = round16(my - uy - vy);
    // Saved now because clipping rewrites buffer, and the shaft still needs the unclipped tip.
    int tipX = buffer.x[0], tipY = buffer.y[0];
    int tailX = round16(mx - 3 * ux), tailY = round16(my - 3 * uy);
    if (!v) {
        if (buffer.x[0] != buffer.x[1])
            g->fillPolygon(buffer.x, buffer.y, 3, false);
        if (shaft)
            g->drawLine(tipX, tipY, tailX, tailY);
        return;
    }
    if (v->clipPolyline(buffer.x, buffer.y, 3, tag, buffer, true, (int)(half >> 8) + 1, work)) {
        buffer.count = v->compactPoints(buffer.x, buffer.y, buffer.count, tag);
        if (buffer.count > 2)
            g->fillPolygon(buffer.x, buffer.y, buffer.count, false);
    }
    // The shaft is clipped on its own, so it can show even when the head is clipped away. It
    // reuses buffer, so it has to come after the head.
    if (shaft)
        thinStep(g, tipX, tipY, tailX, tailY, tag, v, buffer, work);
}
