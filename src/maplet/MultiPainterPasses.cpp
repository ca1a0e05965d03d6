// The passes of the layered painter: areas and their labels, lines in up to five strokes, line labels, road
// shields, point symbols with their labels, and the label box reservation in the grid.
#include "maplet/MultiPainter.h"

#include <algorithm>
#include <cstddef>

#include "mapengine/LabelGrid.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/Character.h"
#include "mbase/Math.h"
#include "mutil/MImageLib.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using LA = LayerAttributes;

// A string attribute 0 to show: the layer's objects carry attribute fields.
bool hasAttributeFields(const VLKPLayer* layer)
{
    return layer && layer->attributes && layer->attributes->size() > 0;
}

// Attribute 0 holds the objects' names.
bool hasNameField(const VLKPLayer* layer)
{
    return hasAttributeFields(layer) && layer->attributes->getType(0) == MGenericDescriptor::STRING;
}

// Keeps text from its first run of decimal digits to the run's end; empty without digits.
void keepFirstNumber(String& text)
{
    int n = text.length(), i = 0;
    while (i < n && !Character::isDigit(text[i]))
        i++;
    int end = i;
    while (end < n && Character::isDigit(text[end]))
        end++;
    // For "A 12;B 3" i stops at 2 and end at 4, which leaves "12"; without a digit both equal n
    // and the substring is empty.
    text = text.substring(i, end);
}

// Cuts text before the first c that follows its first character.
void cutAt(String& text, MCHAR c)
{
    // The search starts at index 1, so a leading c stays: ";A;B" becomes ";A", and a text without
    // a further c is left whole.
    int at = text.indexOf(c, 1);
    if (at > 0)
        text.setLength(at);
}

// Four projected points that are the corners of an axis-parallel rectangle (a repeated closing point allowed).
bool isAxisRectangle(const PointBuffer& p, int& left, int& top, int& right, int& bottom)
{
    int n = p.count;
    if (n == 5 && p.x[4] == p.x[0] && p.y[4] == p.y[0])
        n = 4;
    if (n != 4)
        return false;
    // Four times a coordinate is compared with the sum of the four, which compares it with the
    // mean without a rounding division; 64 bits keep the products from overflowing.
    int64_t sx = 0, sy = 0;
    for (int i = 0; i < 4; i++) {
        sx += p.x[i];
        sy += p.y[i];
    }
    int quadrants = 0;
    left = right = p.x[0];
    top = bottom = p.y[0];
    for (int i = 0; i < 4; i++) {
        int64_t x4 = (int64_t)p.x[i] * 4, y4 = (int64_t)p.y[i] * 4;
        if (x4 == sx || y4 == sy)
            return false;
        // Sets one of four bits by the side of the mean on which the point lies. Corners (0,0),
        // (10,0), (10,6), (0,6) have the sums 20 and 12 and set bits 0, 1, 3 and 2, together 15;
        // two points in one quadrant leave a bit clear.
        quadrants |= 1 << ((x4 > sx) + 2 * (y4 > sy));
        left = Math::min(left, p.x[i]);
        right = Math::max(right, p.x[i]);
        top = Math::min(top, p.y[i]);
        bottom = Math::max(bottom, p.y[i]);
    }
    if (quadrants != 15)
        return false;
    // One corner per quadrant still admits slanted shapes: (0,0), (10,1), (10,6), (0,6) also gives
    // 15, but its y of 1 is neither the top nor the bottom, so it is refused here.
    for (int i = 0; i < 4; i++)
        if ((p.x[i] != left && p.x[i] != right) || (p.y[i] != top && p.y[i] != bottom))
            return false;
    return true;
}

// Whether any place of the ring search is free in taken (as LabelGrid::testAround fills it for reach rings): the
// eight places of each ring lie on the row, the column and the two diagonals through the symbol. Most symbols of
// a crowded frame find none, and this answers for them without walking the rings.
bool anyRingPlaceFree(const uint64_t* taken, int rings)
{
    // Bit number rings in a row stands for the symbol's own column, and row number rings for its
    // own row; the callers may pass taken only when testAround has filled it.
    const uint64_t centre = 1ull << rings;
    // On the symbol's own row every column from -rings to +rings belongs to some ring, so the
    // whole row is tested at once; the mask keeps the low 2 * rings + 1 bits, less the symbol's
    // own place.
    uint64_t free = ~taken[rings] & ((centre << (rings + 1)) - 1) & ~centre;
    for (int r = 1; r <= rings; r++) {
        // A ring meets the rows r above and r below in three columns: -r, 0 and +r. With rings = 2
        // the centre is bit 2, so ring 1 asks for bits 1, 2, 3 and ring 2 for bits 0, 2, 4.
        const uint64_t places = centre >> r | centre | centre << r;
        free |= (~taken[rings - r] | ~taken[rings + r]) & places;
    }
    return free != 0;
}

}

// Judges the member object, so a pass must have stored the cursor's object there first. paintLines
// relies on equal answers in its casing and centre line passes, because the kept points are
// matched to objects by order alone.
bool MultiPainter::skipObject()
{
    const Rectangle* r = view->getVisibleRect();
    const VLKObject* o = object;
    // The sums are made in 64 bits since a box near the int limits would wrap. A box that just
    // touches the view's edge counts as visible.
    if ((int64_t)o->x + o->width < r->x || (int64_t)o->y + o->height < r->y || o->x > (int64_t)r->x + r->width ||
        o->y > (int64_t)r->y + r->height)
        return true;
    // Both sides must be under the limit: with a limit of 10 a box of 50 by 2 stays, one of 9 by 9
    // goes.
    return o->width < minObjectSize && o->height < minObjectSize;
}

// Without text the box is centred on (x, y) with dx and dy as half sizes; with text, x is the left
// end of the baseline and dx and dy become padding. A text 30 wide with ascent 10 at (100, 50) and
// padding 1 takes 99 to 131 across and 39 to 51 down.
bool MultiPainter::reserveBox(int x, int y, const String* text, int dx, int dy, FontMetrics* metrics)
{
    int left = x - dx, top = y - dy, right = x + dx, bottom = y + dy;
    if (text && metrics) {
        top = y - metrics->getAscent() - dy;
        right = x + metrics->stringWidth(*text) + dx;
    }
    return reserveRect(left, top, right, bottom);
}

bool MultiPainter::reserveRect(int left, int top, int right, int bottom)
{
    // Tests the whole box before marking any of it, so a refused caller can go on to its next
    // candidate place. Whoever marks first keeps the space, which makes the order of passes and
    // objects the priority among labels and symbols.
    if (grid->test(left, top, right, bottom))
        return true;
    grid->mark(left, top, right, bottom);
    return false;
}

// Level 21 hands the cursor to labelAreas, level 5 fills and outlines. Each outline is fetched
// into pointBuffer, then projected and clipped within the same buffer, so nothing else may use
// that buffer until the object is drawn.
bool MultiPainter::paintAreas()
{
    LayerAttributes* a = current;
    if (level == 21) {
        if ((a->styleFlags & LA::LABELLED) && hasAttributeFields(currentLayer))
            labelAreas();
        return false;
    }
    if (level != 5)
        return false;
    // Very quick frames thin the points more coarsely. The fetch and the projection get the same
    // step.
    int step = view->quickPaint > 1 ? 5 : 3;
    PointBuffer& p = *pointBuffer;
    const Color* c = a->colours;
    bool outlined = c[0].value != c[1].value;
    while ((object = cursor->next())) {
        if (skipObject())
            continue;
        // Half the stroke width goes along as margin, so that an edge just outside the view still
        // shows the part of its stroke that reaches in.
        p.count = view->fetchGeometry(object, step, a->stepWidth / 2, p);
        if (!view->projectPolyline(p.x, p.y, p.count, 0, p, true, step, a->stepWidth / 2, canvas->workBuffer) ||
            p.count < 3)
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        bool wholeCanvas = false;
        if (isAxisRectangle(p, left, top, right, bottom)) {
            if (!(a->styleFlags & LA::NO_FILL)) {
                graphics->setColor(c[2]);
                // The corners are inclusive pixels, hence the added 1: left 0 and right 9 fill 10
                // columns.
                graphics->fillRect(left, top, right - left + 1, bottom - top + 1);
            }
            // A rectangle that reaches or passes all four borders fills the canvas, and its
            // outline would only trace the canvas's rim, so it is left out below.
            wholeCanvas = left <= 0 && top <= 0 && right >= screenRect.width - 1 && bottom >= screenRect.height - 1;
        } else if (!(a->styleFlags & LA::NO_FILL)) {
            graphics->setColor(c[2]);
            if (a->stepWidth < 1)
                graphics->setStroke(1, nullptr, 1);
            else
                graphics->setStroke(a->stepWidth, &c[1], 1);
            graphics->fillPolygon(p.x, p.y, p.count, true);
        }
        if (!outlined || wholeCanvas)
            continue;
        graphics->setStroke(1, &c[0], 1);
        if (!(a->styleFlags & LA::ALTERNATE_EDGES)) {
            // The polyline leaves the ring open; the extra line joins the last point to the first.
            graphics->drawPolyline(p.x, p.y, p.count);
            graphics->drawLine(p.x[p.count - 1], p.y[p.count - 1], p.x[0], p.y[0]);
        } else {
            // Draws every second edge: with five points 0-1 and 2-3, leaving out 1-2 and the
            // closing one.
            for (int i = 0; i + 1 < p.count; i += 2)
                graphics->drawLine(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1]);
        }
    }
    // Leaves a plain one-pixel pen behind, so the stroke of this layer does not carry over into
    // what is drawn next.
    graphics->setStroke(1, nullptr, 1);
    return false;
}

// Writes a name once per draw, near the middle of the visible part of its area. The cheap tests on
// size, text and width come before the outline is fetched, which is needed only to keep the label
// inside the shape.
void MultiPainter::labelAreas()
{
    LayerAttributes* a = current;
    // quickSkipFlags says what quick frames leave out. Its initial 43 is 32 + 8 + 2 + 1: area
    // labels (1), line labels (2), labels of point layers near their zoom limit (8) and the fine
    // strokes of lines (32) go, while shields (4) and other point labels (16) stay.
    if (((quickSkipFlags & 1) && view->quickPaint) || !hasNameField(currentLayer))
        return;
    graphics->setFont(a->font);
    // The metrics object belongs to this method and is deleted at its end; a return from inside
    // the loop would leak it.
    FontMetrics* metrics = graphics->getFontMetrics(a->font);
    if (!metrics)
        return;
    int ascent = metrics->getAscent();
    int64_t canvasArea = (int64_t)screenRect.width * screenRect.height;
    PointBuffer& p = *pointBuffer;
    String text;
    while ((object = cursor->next())) {
        if (skipObject())
            continue;
        // The size first: most areas of a wide view are too small for any name, which is then never read.
        int ow = view->mapToScreenLength(object->width), oh = view->mapToScreenLength(object->height);
        int64_t area = (int64_t)ow * oh;
        // The lower limit is 40 by 40 pixels. On a canvas of 800 by 600 the upper one is 960000:
        // an area whose box is larger than twice the canvas gets no name.
        if (area < 1600 || area > 2 * canvasArea)
            continue;
        object->getString(0, text);
        if (text.length() == 0 || textDrawn(text))
            continue;
        int tw = metrics->stringWidth(text);
        // A name may overhang its area's box, up to about twice the width: in a box 50 wide a text
        // of 101 pixels passes and one of 102 does not.
        if (tw / 2 > ow)
            continue;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        view->mapToScreen(object->x, object->y, 0, x0, y0);
        // A box read back from a store file may run past the int range: its far corner stops at the int limits.
        view->mapToScreen(Math::clampToInt((int64_t)object->x + object->width),
                          Math::clampToInt((int64_t)object->y + object->height), 0, x1, y1);
        // The projection may swap or turn the corners, so they are sorted first; cutting to the
        // screen then puts the centre in the part of the box that can be seen.
        int left = Math::max(Math::min(x0, x1), 0), right = Math::min(Math::max(x0, x1), screenRect.width);
        int top = Math::max(Math::min(y0, y1), 0), bottom = Math::min(Math::max(y0, y1), screenRect.height);
        int cx = (left + right) / 2, cy = (top + bottom) / 2;
        // A coarse step is enough here, as the outline is only tested against and not drawn.
        p.count = view->fetchGeometry(object, 10, a->stepWidth / 2, p);
        if (!view->projectPolyline(p.x, p.y, p.count, 0, p, true, 10, a->stepWidth / 2, canvas->workBuffer) ||
            p.count < 3)
            continue;
        // The same search in every draw: the generator starts again for every object.
        uint32_t seed = 0;
        int ox = 0, oy = 0;
        // Tries the centre first, then up to ten random offsets from a window that grows by 20
        // pixels a time, from 20 to 200 wide; taking off s / 2 centres the window. When all eleven
        // fail the area stays without a label.
        for (int s = 0; s <= 200;) {
            int x = cx + ox - tw / 2, baseline = cy + oy + ascent / 2;
            // The polygon test must come first: reserveBox marks the place when it succeeds, and a
            // spot then refused for lying outside the area would stay blocked for other labels.
            if (pointInPolygon(p.x, p.y, p.count, cx + ox, baseline) &&
                !reserveBox(x, baseline, &text, 1, 1, metrics)) {
                MapPaintContext::drawHaloString(graphics, text, x, baseline, a->colours[3], a->colours[4], false,
                                                metrics);
                // Only a name that found a place is remembered, so another area of the same name
                // may still show it.
                rememberText(text);
                break;
            }
            s += 20;
            ox = (int)Math::randomInt((uint32_t)s, &seed) - s / 2;
            oy = (int)Math::randomInt((uint32_t)s, &seed) - s / 2;
        }
    }
    delete metrics;
}

// One call draws one stroke or label stage of a layer, chosen by the level; the full look of a
// road builds up over several calls. In flat views the casing call records its projected points,
// and the body and centre line calls for the same layer, rectangle and step reuse them.
bool MultiPainter::paintLines()
{
    LayerAttributes* a = current;
    const Color* c = a->colours;
    int L = level, w = a->width;
    bool quick = view->quickPaint != 0;
    int step = view->quickPaint > 1 ? 5 : 3;
    bool quickThin = quick && (quickSkipFlags & 32);
    if (quickThin && (L == 11 || L == 13 || L == 14 || L == 15))
        return true;
    if (L == 22 || L == 23) {
        if ((a->styleFlags & LA::LABELLED) && hasAttributeFields(currentLayer)) {
            // LABEL_VARIANT chooses between two kinds of label, so a layer gets shields at 22 or
            // names along the line at 23, not both.
            if (a->styleFlags & LA::LABEL_VARIANT) {
                if (L == 22)
                    paintShields();
            } else if (L == 23) {
                labelLines();
            }
        }
        return false;
    }
    if (L == 24) {
        drawLabels(step, 0);
        return true;
    }
    if (L < 11 || L > 15)
        return false;
    MapView* tiltedView = static_cast<MapView*>(view3D);
    // Any rotation selects the perspective drawing, but only a positive one raises the offset of
    // the arrows further down.
    bool perspective = tiltedView && tiltedView->rotationX != 0.0;
    bool tilted = tiltedView && tiltedView->rotationX > 0.0;
    if (L == 14 && !perspective)
        return true;
    // For line layers NO_FILL is the switch that allows the 3D edges and arrows; without it both
    // levels are left at once.
    if ((L == 14 || L == 15) && !(a->styleFlags & LA::NO_FILL))
        return false;
    if ((L == 11 && a->isSameColour(0)) || (L == 13 && a->isSameColour(1)))
        return false;
    // Widths 1 and 2 are thin, and 3 is when its centre line has a colour of its own. Thin lines
    // have no casing, and their body takes colour 3 instead of 1.
    bool thin = w < 3 || (w == 3 && c[1].value != c[2].value);
    if ((L == 11 && thin) || (L == 13 && w < 3) || ((L == 14 || L == 15) && w < 4) || (quickThin && w < 2))
        return false;
    // From here w is the width of the centre line; the lookup of the casing's record must
    // therefore go back to a->width.
    if (L == 13)
        w = 1;
    Color colour;
    switch (L) {
    case 11:
        colour = c[0];
        break;
    case 12:
        colour = thin ? c[3] : c[1];
        break;
    case 13:
        colour = c[2];
        break;
    case 14:
        colour.setAverage(c[7], Color::black());
        break;
    default:
        colour = c[7];
    }
    // A flat casing is two pixels wider than the body, one showing on each side: width 5 gets a
    // pen of 7. In perspective the width is passed to the context's calls instead, so the pen
    // stays at 1.
    int pen = perspective || L == 15 ? 1 : (L == 11 ? w + 2 : w);
    int arrowOffset = L == 15 && tilted ? 5 : 0;
    bool oneWayField = hasNumberField(currentLayer);
    graphics->setColor(colour);
    graphics->setStroke(pen, &colour, 1);
    MapPaintContext context(canvas, view);
    PointBuffer& p = *pointBuffer;
    // Room for half a stroke beyond the clip edge: width 6 gives 4, half of the casing's pen of 8.
    int margin = w / 2 + 1;
    // A flat casing keeps what it projected for the body and the centre line of the same objects.
    ProjectedLines* keeping = nullptr;
    const ProjectedLines* casing = nullptr;
    // Perspective frames neither write nor read records: their points come from another projection
    // and clip.
    if (!perspective && L == 11)
        keeping = startProjectedLines(margin, step);
    else if (!perspective && (L == 12 || L == 13))
        casing = projectedLines(a->width / 2 + 1, step);
    if (casing && L == 12) {
        // The body clips with the casing's margin: every line the casing drew, as it drew it.
        graphics->drawPolylines(casing->points.data(), casing->points.size());
        // This early return skips the reset at the end of the method, so the pen is put back here.
        graphics->setStroke(1, nullptr, 1);
        return false;
    }
    size_t next = 0;
    while ((object = cursor->next())) {
        if (skipObject())
            continue;
        // Arrows and 3D edges are for lines whose field 1 holds a number other than 0; without
        // such a field the layer gets none.
        if ((L == 14 || L == 15) && (!oneWayField || object->getInt(1) == 0))
            continue;
        if (casing && next < casing->points.size()) {
            // The centre line's narrower margin clips nothing more of a line whose points all lie inside it.
            const std::vector<int>& d = casing->points;
            // The record advances by one entry per object that skipObject lets through, used or
            // not: 3 and -3 both step over 7 ints, 0 over one. A continue added between skipObject
            // and this step would shift every later line onto the wrong points.
            int n = d[next];
            size_t at = next + 1;
            next += 1 + 2 * (size_t)(n < 0 ? -n : n);
            if (n > 1) {
                // The n x values are followed directly by the n y values. Entries of 0 or below
                // fall through, and the object is fetched and projected again with the margin of
                // 1.
                graphics->drawPolyline(&d[at], &d[at + n], n);
                continue;
            }
        }
        p.count = view->fetchGeometry(object, step, margin, p);
        bool kept;
        if (perspective) {
            view->mapToScreenArray(p.x, p.y, p.count, p, step);
            kept = view->clipPolyline(p.x, p.y, p.count, 0, p, false, margin, canvas->workBuffer);
        } else {
            kept = view->projectPolyline(p.x, p.y, p.count, 0, p, false, step, margin, canvas->workBuffer);
        }
        // Must run before the test below leaves the object: one that was clipped away still needs
        // its entry of 0, or the centre line pass would lose its place.
        if (keeping)
            keepProjected(*keeping, kept && p.count > 1 ? p.count : 0);
        if (!kept || p.count < 1)
            continue;
        if (L == 14 || L == 15) {
            int arrowWidth = w < 3 ? 768 : 256 * w;
            for (int i = 0; i + 1 < p.count; i++) {
                int64_t dy = (int64_t)p.y[i + 1] - p.y[i];
                // Measures the height difference alone: 18 pixels give 648 and earn an arrow, 17
                // give 578 and do not.
                if (2 * dy * dy > 625)
                    context.drawArrow(graphics, p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], arrowOffset, true, arrowWidth,
                                      perspective);
            }
            graphics->setColor(colour);
        } else if (perspective) {
            if (L == 11)
                context.drawPolyline(graphics, p.x, p.y, p.count, 0, 256 * w + 588, true, true, &colour, &colour, true);
            else if (L == 12)
                context.drawPolyline(graphics, p.x, p.y, p.count, 0, 256 * w, true, thin, &colour, &colour, true);
            else
                context.drawPolylinePlain(graphics, p.x, p.y, p.count, 0, 256 * w, true);
        } else if (p.count > 1 && !keeping) {
            graphics->drawPolyline(p.x, p.y, p.count);
        }
    }
    // The casing's lines are those it kept, drawn in one call once all are projected.
    if (keeping)
        graphics->drawPolylines(keeping->points.data(), keeping->points.size());
    graphics->setStroke(1, nullptr, 1);
    return false;
}

// Compares the visible rectangle as well as layer, margin and step, since points projected for one
// rectangle are clipped and placed for that one. On null the caller projects the lines itself.
const MultiPainter::ProjectedLines* MultiPainter::projectedLines(int margin, int step) const
{
    const Rectangle* r = view->getVisibleRect();
    for (size_t i = 0; i < projectedCount; i++) {
        const ProjectedLines& k = projected[i];
        if (k.layer == currentLayer && k.margin == margin && k.step == step && k.rect.x == r->x &&
            k.rect.y == r->y && k.rect.width == r->width && k.rect.height == r->height)
            return &k;
    }
    return nullptr;
}

// Must be called once for every object the casing pass did not skip, in cursor order and while
// pointBuffer still holds its points.
void MultiPainter::keepProjected(ProjectedLines& lines, int n)
{
    std::vector<int>& d = lines.points;
    if (n < 2) {
        d.push_back(0);
        return;
    }
    // The same points come out of a projection with the centre line's margin of 1 when the object's box lies
    // inside the map rectangle that fetches with it (no point is thinned by side) and every point inside the
    // screen window that clips with it.
    const VLKObject* o = object;
    bool narrow = o->x >= lines.mapLeft && o->y >= lines.mapTop && (int64_t)o->x + o->width < lines.mapRight &&
                  (int64_t)o->y + o->height < lines.mapBottom;
    const PointBuffer& p = *pointBuffer;
    // Stops at the first point outside the window; the entry is then stored with a negative count,
    // which the body still draws but the centre line does not take over.
    for (int i = 0; narrow && i < n; i++)
        narrow = p.x[i] >= lines.screenLeft && p.x[i] < lines.screenRight && p.y[i] >= lines.screenTop &&
                 p.y[i] < lines.screenBottom;
    // Appended in place: a resize would zero the points before they are copied over.
    d.push_back(narrow ? n : -n);
    d.insert(d.end(), p.x, p.x + n);
    d.insert(d.end(), p.y, p.y + n);
}

// The returned pointer lasts until the next record is started, because growing the vector may move
// its entries. A pass starts one record and is done with it before it returns.
MultiPainter::ProjectedLines* MultiPainter::startProjectedLines(int margin, int step)
{
    if (projectedCount == projected.size())
        projected.emplace_back();
    ProjectedLines& k = projected[projectedCount++];
    const Rectangle* r = view->getVisibleRect();
    k.layer = currentLayer;
    k.rect.setBounds(r->x, r->y, r->width, r->height);
    k.margin = margin;
    k.step = step;
    // Drops the old points but keeps their memory, so later draws seldom need to allocate.
    k.points.clear();
    int64_t g = view->screenToMapLength(1);
    k.mapLeft = r->x - g;
    k.mapTop = r->y - g;
    k.mapRight = (int64_t)r->x + r->width + g;
    k.mapBottom = (int64_t)r->y + r->height + g;
    // The centre line's margin of 1 plus 2 more. The window must not be wider than the one the
    // projection clips with at that margin, or the centre line would reuse lines its own clip
    // would have cut.
    const int fx = canvas->focusX, fy = canvas->focusY, m = 1 + 2;
    k.screenLeft = -(fx + m);
    k.screenTop = -(fy + m);
    k.screenRight = canvas->width - fx + m;
    k.screenBottom = canvas->height - fy + m;
    return &k;
}

// Draws nothing itself: it collects names with their objects through addLabel, and drawLabels
// writes them at level 24, once the line layers have had their turn at 23.
void MultiPainter::labelLines()
{
    if ((quickSkipFlags & 2) && view->quickPaint)
        return;
    LayerAttributes* a = current;
    String text;
    while ((object = cursor->next())) {
        // A map record's box may span most of the int range both across and down: the sum stops at its end.
        if (skipObject() ||
            view->mapToScreenLength(Math::clampToInt((int64_t)object->width + object->height)) < minLabelSize)
            continue;
        // The label is the name field (cut as getObjectInfo cuts it), read once per draw for all pieces that
        // carry the same bytes.
        const VLKPLayer* layer = object->layer;
        if (!hasNameField(layer))
            continue;
        int n = 0;
        const unsigned char* bytes = layer->map->stringFieldBytes(object, 0, layer->attributes, n);
        if (!bytes || n <= 0)
            continue;
        // A road often comes in many pieces with the same name. Looking it up by its raw bytes
        // saves building the text again for each further piece.
        if (Text* known = textOf(bytes, n)) {
            addLabel(known, object, &a->colours[6], &a->colours[5]);
            continue;
        }
        getObjectInfo(2, object, text);
        if (text.length() > 0)
            addLabel(text, bytes, n, object, &a->colours[6], &a->colours[5]);
    }
}

// Puts one shield per text and draw at the middle of the first stretch of a road inside the view.
// Depending on the layer's symbol this is a drawn plate or an image cell, with the text on top.
void MultiPainter::paintShields()
{
    if ((quickSkipFlags & 4) && view->quickPaint)
        return;
    LayerAttributes* a = current;
    const Color* c = a->colours;
    bool rounded = (a->styleFlags & LA::ALTERNATE_EDGES) != 0;
    int step = view->quickPaint > 1 ? 5 : 3;
    graphics->setFont(a->font);
    FontMetrics* metrics = graphics->getFontMetrics(a->font);
    if (!metrics)
        return;
    int ascent = metrics->getAscent();
    // The width of one letter in map units, taken once, lets the loop judge whether a text fits
    // its road without measuring it.
    int letter = view->screenToMapLength(metrics->stringWidth(String(u"n")));
    const int b = spacing[1], cs = spacing[2], e = spacing[4], f = spacing[5];
    // The strip may not have arrived yet; objects are then passed over in the loop and no shield
    // is drawn.
    MImageLib* set = a->symbol != 0 ? symbolSet(a->symbol) : nullptr;
    int cell = a->symbol % SYMBOLS_PER_SET;
    PointBuffer& p = *pointBuffer;
    String text;
    while ((object = cursor->next())) {
        if (skipObject())
            continue;
        int64_t sw = view->mapToScreenLength(object->width), sh = view->mapToScreenLength(object->height);
        // Needs a box of at least 400 square pixels, such as 20 by 20.
        if (sw * sh <= 399)
            continue;
        getObjectInfo(2, object, text);
        // A plate shows everything before the first semicolon, "A1;B2" giving "A1"; an image
        // shield has room for the number alone, "A 12" giving "12".
        if (a->symbol == 0)
            cutAt(text, u';');
        else
            keepFirstNumber(text);
        // With a letter of 30 map units, a text of 4 needs a road whose box is at least 120 on its
        // longer side.
        if (text.length() == 0 || textDrawn(text) ||
            (int64_t)text.length() * letter > Math::max(object->width, object->height))
            continue;
        if (a->symbol != 0 && !set)
            continue;
        p.count = view->fetchGeometry(object, step, a->stepWidth, p);
        int first = 0;
        // Finds the first run of consecutive points inside the view. These are still map
        // coordinates, so no projection is needed, but a road that crosses the view without a
        // point in it gets no shield.
        while (first < p.count && !view->contains(p.x[first], p.y[first]))
            first++;
        if (first == p.count)
            continue;
        int last = first;
        while (last + 1 < p.count && view->contains(p.x[last + 1], p.y[last + 1]))
            last++;
        // The middle between the run's two ends, summed in 64 bits; on a bent road it may lie
        // beside the line.
        int mx = (int)(((int64_t)p.x[first] + p.x[last]) / 2), my = (int)(((int64_t)p.y[first] + p.y[last]) / 2);
        if (view->getPointScale(mx, my, 0) < 0.5)
            continue;
        int x = 0, y = 0;
        view->mapToScreen(mx, my, 0, x, y);
        if (y < 0 || y >= screenRect.height)
            continue;
        int tw = metrics->stringWidth(text);
        if (a->symbol == 0) {
            int pad = a->isSameColour(4) ? 2 : 4;
            // The width never falls below twice the ascent, so short numbers do not get a sliver
            // of a plate: a text 9 wide with ascent 10 and padding 4 makes 24.
            int bw = Math::max(tw, 2 * ascent) + pad, bh = metrics->getHeight() + pad;
            // Reserves more than the plate covers, which keeps a gap to neighbouring labels.
            if (reserveBox(x, y, nullptr, bw / 2 + e, bh / 2 + e, metrics))
                continue;
            int left = x - bw / 2, top = y - bh / 2;
            graphics->setColor(c[5]);
            if (rounded)
                graphics->fillRoundRect(left, top, bw, bh, 2 * f, 2 * f, false);
            else
                graphics->fillRect(left, top, bw, bh);
            // The first fill is the frame: a smaller plate on top leaves a rim of b pixels. Equal
            // colours need no second fill.
            if (c[4].value != c[5].value) {
                graphics->setColor(c[4]);
                if (rounded)
                    graphics->fillRoundRect(left + b, top + b, bw - 2 * b, bh - 2 * b, 2 * f, 2 * f, false);
                else
                    graphics->fillRect(left + b, top + b, bw - 2 * b, bh - 2 * b);
            }
            graphics->setColor(c[6]);
            graphics->drawString(text, x - tw / 2, y + ascent / 2);
        } else {
            int iw = set->getContentSize(cell, false), ih = set->getContentSize(cell, true);
            if (reserveBox(x, y, nullptr, iw / 2 + cs, ih / 2 + cs, metrics))
                continue;
            set->drawCell(cell, graphics, x - iw / 2, y - ih / 2, 256);
            // An odd image width centres on a half pixel: an even half text width then sits one pixel left.
            int tx = x - tw / 2 - ((iw & 1) && !((tw / 2) & 1) ? 1 : 0);
            graphics->setColor(c[6]);
            graphics->drawString(text, tx, y + ascent / 2);
        }
        rememberText(text);
    }
    delete metrics;
}

// Draws each symbol at its place or, when that is taken, at the nearest free place around it, then
// looks for room for its label. Symbols claim grid space before their labels, so a label can fail
// without costing the symbol.
bool MultiPainter::paintPoints()
{
    LayerAttributes* a = current;
    double m = view->getMetresPerPixel();
    // With a limit of 20 metres per pixel, a view at 5 gives 4 and counts as near, one at 4 gives
    // 5 and does not. Near layers wait for level 25, after shields and line labels, and so give
    // way to them. -1 stands for no limit.
    bool near = a->maxMetresPerPixel != -1.0 && m > 0 && a->maxMetresPerPixel / m <= 4;
    if (level != (near ? 25 : 16))
        return false;
    bool quick = view->quickPaint != 0;
    bool labelled = (a->styleFlags & LA::LABELLED) && !(quick && (quickSkipFlags & 16)) &&
                    !(quick && (quickSkipFlags & 8) && near);
    bool perObjectSymbol = hasNumberField(currentLayer);
    // Quick frames move symbols aside only with flag 64, which the initial 43 lacks; NO_FILL pins
    // a point layer's symbols in place.
    bool mayMove = (!quick || (quickSkipFlags & 64)) && !(a->styleFlags & LA::NO_FILL);
    const int b = spacing[1], cs = spacing[2];
    FontMetrics* metrics = nullptr;
    if (labelled) {
        graphics->setFont(a->font);
        metrics = graphics->getFontMetrics(a->font);
        // Without metrics the symbols are still drawn, just unlabelled.
        labelled = metrics != nullptr;
    }
    String text;
    while ((object = cursor->next())) {
        if (!view->contains(object->x, object->y))
            continue;
        int x = 0, y = 0;
        view->mapToScreen(object->x, object->y, 0, x, y);
        int symbol = perObjectSymbol ? object->getInt(1) : a->symbol;
        MImageLib* set = symbolSet(symbol);
        // With a symbol per object the next one may use a strip that is there; with one symbol for
        // the layer no other object can be drawn either. It is a break, not a return, so the
        // cleanup after the loop still runs.
        if (!set) {
            if (perObjectSymbol)
                continue;
            break;
        }
        int cell = symbol % SYMBOLS_PER_SET;
        int iw = set->getContentSize(cell, false), ih = set->getContentSize(cell, true);
        int hw = iw / 2, hh = ih / 2;
        // Widens the margin to the largest symbol met, so that a hit test can reach objects whose
        // position lies off the point that was hit.
        view->pickMargin = Math::max(view->pickMargin, Math::max(iw, ih));
        if (reserveBox(x, y, nullptr, hw, hh, nullptr)) {
            if (!mayMove)
                continue;
            bool placed = false;
            // A symbol of 16 by 16 has half sizes of 8 and searches up to 32 pixels away.
            int rings = 4 * Math::max(hw, hh);
            // The grid does not change during the search: all rings are tested at once when it can.
            uint64_t taken[2 * LabelGrid::MAX_REACH + 1];
            // Tests with the same box, two pixels larger on each side, that the ring walk
            // reserves; the two must stay equal or the bitmap would answer for another box. When
            // it reports false, the walk tests place by place.
            bool tested = grid->testAround(x, y, rings, hw + 2, hh + 2, taken);
            if (tested && !anyRingPlaceFree(taken, rings))
                continue;
            // Nearest ring first. Steps of r give -r, 0 and r on both axes: nine places, less the
            // centre.
            for (int r = 1; r <= rings && !placed; r++)
                for (int dx = -r; dx <= r && !placed; dx += r)
                    for (int dy = -r; dy <= r && !placed; dy += r) {
                        // The bitmap is asked first and spares the grid test for taken places. A
                        // free one must still go through reserveBox, since that is what marks it.
                        if ((dx == 0 && dy == 0) || (tested && (taken[dy + rings] >> (dx + rings) & 1)) ||
                            reserveBox(x + dx, y + dy, nullptr, hw + 2, hh + 2, nullptr))
                            continue;
                        placed = true;
                        // Recorded under the object's id so that getDisplacement can tell how far
                        // the symbol stands from its true position.
                        displacements.put(new Integer(object->id), new Point(dx, dy), true, true);
                        // A moved symbol needs a wider margin for hit tests: half width 8 on ring
                        // 3 gives 22 + 4 = 26.
                        view->pickMargin = Math::max(view->pickMargin, 2 * (hw + 3) + 2 * (r - 1));
                        view->pickMargin = Math::max(view->pickMargin, 2 * (hh + 3) + 2 * (r - 1));
                        x += dx;
                        y += dy;
                    }
            if (!placed)
                continue;
        }
        set->drawCell(cell, graphics, x - hw, y - hh, 256);
        if (!labelled)
            continue;
        getObjectInfo(2, object, text);
        if (text.length() == 0)
            continue;
        int asc = metrics->getAscent();
        // This variant writes the shortened text centred over the symbol and reserves nothing for
        // it; "A,B;C" is cut to "A,B" and then to "A".
        if (a->styleFlags & LA::LABEL_VARIANT) {
            cutAt(text, u';');
            cutAt(text, u',');
            int tw = metrics->stringWidth(text);
            MapPaintContext::drawHaloString(graphics, text, x - tw / 2 - b, y + asc / 2, a->colours[0], a->colours[1],
                                            false, metrics);
            continue;
        }
        int tw = metrics->stringWidth(text);
        // Around the symbol's box, from its lower right corner: above right, below right, below left, above left.
        int cx = x + hw, cy = y + hh;
        // Baseline starts of the four candidates. For a symbol at (100, 100) with half sizes 8,
        // text width 40, ascent 10, b 1 and cs 2 they are (109, 91), (109, 119), (51, 119) and
        // (51, 91).
        const int places[4][2] = {{cx + b, cy - 2 * hh - b},
                                  {cx + b, cy - b + cs + asc},
                                  {cx + b - 2 * hw - tw - cs, cy - b + cs + asc},
                                  {cx + b - 2 * hw - tw - cs, cy - 2 * hh - b}};
        // The text is measured once for all four places.
        for (const int* place : places)
            if (!reserveRect(place[0] - b, place[1] - asc - b, place[0] + tw + b, place[1] + b)) {
                // The first free place wins and is already marked by the test. If all four are
                // taken the symbol stays without a label.
                MapPaintContext::drawHaloString(graphics, text, place[0], place[1], a->colours[0], a->colours[1],
                                                false, metrics);
                break;
            }
    }
    delete metrics;
    // Forgets the texts noted so far, so passes after this one may write the same text again.
    if (drawnTexts)
        drawnTexts->clear(false, false);
    return false;
}

// Splits the points into runs that stay on screen and keep roughly one direction, and returns the
// run with the greatest height difference. With fewer than two points, or when no run has any
// rise, out stays as the caller set it.
void MultiPainter::findStraightStretch(Point& out)
{
    const PointBuffer& p = *pointBuffer;
    if (p.count < 2)
        return;
    // Two points form a single segment, which is returned without testing the screen or the
    // direction.
    if (p.count == 2) {
        out.x = 0;
        out.y = 1;
        return;
    }
    auto inside = [&](int i) { return screenRect.contains(p.x[i], p.y[i]); };
    int64_t best = 0;
    int i = 0;
    while (i < p.count - 1) {
        if (!inside(i)) {
            i++;
            continue;
        }
        int start = i, end = i;
        int direction = 0;
        while (end + 1 < p.count && inside(end + 1)) {
            int d = trig.atan2(p.y[end + 1] - p.y[end], p.x[end + 1] - p.x[end]);
            if (end == start) {
                direction = d;
            } else {
                // Compares with the run's first segment rather than the previous one, so a gentle
                // curve cannot drift away bit by bit. A full turn is 4096 units, so the limit of
                // 360 is about 32 degrees; the wrap turns a difference of -3950 into 146.
                int diff = d - direction;
                if (diff < -1023)
                    diff += 4096;
                else if (diff > 1023)
                    diff -= 4096;
                if (diff < -360 || diff > 360)
                    break;
            }
            end++;
        }
        int64_t rise = (int64_t)p.y[end] - p.y[start];
        // The strict comparison keeps the earlier of two equal runs.
        if (2 * rise * rise > best) {
            best = 2 * rise * rise;
            out.x = start;
            out.y = end;
        }
        // The next run begins at the point where this one ended, as the bend belongs to both; a
        // run of a single point steps on by one, so the loop always advances.
        i = end > start ? end : start + 1;
    }
}
