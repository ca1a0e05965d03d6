// The painter of the map rendering component's objects: icons of locations, lines, areas and icons along lines
// in the canvas's draw phases, their hit tests, the mouse-over highlight, and line offsets in fixed point.
#include "peloxmrc/MRCPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/MapletClassIds.h"
#include "maplet/Maplet.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/Assert.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mutil/MImageLib.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCEventHandler.h"
#include "peloxmrc/MRCLocation.h"
#include "peloxmrc/MRCPolyline.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/TMDMapAnimation.h"

namespace {

void logError(const MCHAR* text) { Log::getLog()->log(String(text), 4); }

const MCHAR* const NO_FALLBACK = u"no MRC fallback icon defined, showing nothing.";

// Unit vector of (dx, dy) in 16.16, from integer arithmetic only; (0, 0) for a point.
void unitVector(int64_t dx, int64_t dy, int64_t& ux, int64_t& uy)
{
    // The inputs are differences of pixel coordinates, so they are taken as 64-bit values before
    // squaring.
    int64_t length2 = dx * dx + dy * dy;
    if (length2 == 0) {
        ux = uy = 0;
        return;
    }
    // Integer square root by Newton's method, from above.
    uint64_t v = static_cast<uint64_t>(length2), r = v, next = (r + 1) / 2;
    // Each round lowers r until it would no longer fall, leaving the root rounded down. For 25, r
    // goes 25, 13, 7, 5 and stops. The vector (3, 4) thus has length 5 and gives (39321, 52428).
    while (next < r) {
        r = next;
        next = (r + v / r) / 2;
    }
    int64_t length = static_cast<int64_t>(r == 0 ? 1 : r);
    ux = dx * 65536 / length;
    uy = dy * 65536 / length;
}

// Rounds a 16.16 value to the nearest whole pixel.
int roundFixed(int64_t v)
{
    // Adds half a pixel and rounds down. Division in C++ cuts towards zero, so negative values
    // need their own branch: 1.5 becomes 2 and -1.5 becomes -1, which keeps the rounding even
    // across the zero line.
    int64_t t = v + 32768;
    return static_cast<int>(t >= 0 ? t / 65536 : -((-t + 65535) / 65536));
}

}  // namespace

MRCPainter::MRCPainter(MRC* owner) : owner(owner) { currentIcon.reset(); }

// The width for lines that no rule gives one: strokePolyline asks for the zoom level plus 7,
// hitTest for the level plus 4.
int MRCPainter::zoomPixels(int extra) const
{
    // The zoom level is a width of the base map's style, any int: the sum is held.
    return Math::clampToInt(int64_t(owner->zoomLevel) + extra);
}

// The canvas keeps a pointer to this listener, so it has to be taken off before the painter is
// gone.
MRCPainter::~MRCPainter()
{
    releaseAnimation(getAnimation());
    if (listening && canvas)
        canvas->setListener(static_cast<Listener*>(this), false);
}

bool MRCPainter::instanceof(int classId) const
{
    return classId == OID_MRCPAINTER || classId == OID_MAPOBJECTPAINTER || classId == OID_LAYERPAINTER ||
           classId == OID_OBJECTPAINTER || MapEventListener::instanceof(classId);
}

void MRCPainter::paint(VLKObject* object, int level, MapTransform* v, Graphics* graphics)
{
    if (!object || !v || !graphics || !owner)
        return;
    MASSERT_MSG(object->layer == nullptr, "sco->layer == null");
    // An animation draws itself, past the lock and the visible and placed tests below.
    if (object->instanceof(OID_TMDMAPANIMATIONOBJECT)) {
        static_cast<TMDMapAnimationObject*>(object)->self->paint(level, v, graphics);
        return;
    }
    if (!object->instanceof(OID_MRCLOCATION))
        return;
    MRCLocation* o = static_cast<MRCLocation*>(object);
    // Held for the whole drawing, so that a new declaration or placing cannot change the object's
    // points or rules halfway.
    o->mgLock.lock();
    if (o->visible && o->placed) {
        // Kept in the member because drawIcon and paintIconsAlongLine take no view parameter and
        // read this one.
        view = v;
        // The object is passed twice, once for its geometry and once for its rules.
        // paintPolylineObject keeps the two roles apart, so a shape can be drawn by the rules of
        // another object.
        if (o->instanceof(OID_MRCPOLYLINE))
            paintPolylineObject(o, static_cast<MRCPolyline*>(o), level, v, graphics);
        else
            paintLocation(o, level, v, graphics);
    }
    o->mgLock.unlock();
}

void MRCPainter::paintLocation(MRCLocation* o, int phase, MapTransform* v, Graphics* graphics)
{
    if (phase % 10 != 0)
        return;
    double mpp = v->getMetresPerPixel();
    // Both ends of the resolution range are included. The object's point, not the box of its icon,
    // is tested against the view.
    if (mpp < o->minMPP || mpp > o->maxMPP || !v->contains(o->x, o->y))
        return;
    // Has to come before drawIcon, which fetches the object's icon style through resolveLayerIcon.
    o->prepareIcon(v);
    int symbol = 0;
    // Without a layer the number does not choose the icon drawn. It only names the strip from
    // which drawIcon measures the icon's size on the ground.
    if (!o->getIntProperty(symbol, 3))
        symbol = 0;
    drawIcon(nullptr, o, false, 0, 0, symbol, nullptr, graphics, phase, o->hasAnimatedRule());
}

// Works over several phases of one draw, in this order: PHASE_AREAS zeroes the sum of icon pixels,
// PHASE_ROADS adds up each icon's visible pixels, and the first icon in PHASE_OTHER turns the sum
// into one scale for all before the icons are drawn. With force the icon is drawn in phase 0
// instead, yet still counted in PHASE_ROADS.
void MRCPainter::drawIcon(VLKPLayer* layer, VLKObject* point, bool screenPlaced, int dx, int dy, int symbolId,
                          const String* label, Graphics* graphics, int phase, bool force)
{
    if (phase % 10 != 0 || (phase == 0 && !force))
        return;
    if (!point || !canvas) {
        if (!point)
            logError(u"!point");
        if (!canvas)
            logError(u"!canvas");
        return;
    }
    // The scale of the previous draw must not influence this draw's measuring.
    if (phase == PHASE_ROADS)
        owner->iconScale = 1.0;
    // Runs for the first icon only, since visibleIconArea is zeroed at the end of the block. With
    // no visible pixels counted, iconScale stays as it is.
    if (phase == PHASE_OTHER && owner->visibleIconArea > 0) {
        // The share of the canvas under icons; overlapping icons count more than once, so it can
        // exceed 1. From 0.6 on, the scale brings the sum back to 0.6: a share of 2.4 gives 1 /
        // sqrt(4) = 0.5, a quarter of the area. At exactly 0.6 the scale is 1.0, so there is no
        // jump.
        double r = owner->visibleIconArea / (static_cast<double>(canvas->width) * canvas->height);
        owner->iconScale = r >= 0.6 ? 1.0 / std::sqrt(r * 1.6666666666666667) : 1.0;
        MImageLib* base = currentIcon.baseImage;
        if (!base && owner->maplet) {
            // The name is built in a kept string: no memory is asked for once it has grown to fit.
            stripName.clear();
            // Ten symbols share a strip: symbol 37 is looked for in strip 3.
            stripName.append(owner->symbolPrefix).append(symbolId / 10).append(u".gif");
            base = owner->maplet->getResourceImage(stripName, &noSuffix, false, 0, 10);
        }
        if (base && base->height > 0) {
            // The ground length in metres that an icon may cover before it is shrunk. A layer's
            // objects take it from an attribute, declared objects from property 6, others keep the
            // default. Zero or less switches the limit off.
            int limit = DEFAULT_ICON_METRES;
            if (layer)
                limit = intAttribute(layer, point, 6, 2, DEFAULT_ICON_METRES);
            else if (point->instanceof(OID_MRCLOCATION) && !static_cast<MRCLocation*>(point)->getIntProperty(limit, 6))
                limit = DEFAULT_ICON_METRES;
            if (limit > 0) {
                // A width that is a multiple of the height means a row of square cells, so one
                // icon is as wide as the strip is high: 320 by 32 gives 32. Any other picture
                // counts by its full width.
                double side = base->width % base->height == 0 ? base->height : base->width;
                double ground = view->getPointScale(point->x, point->y, 0) * view->getMetresPerPixel() * side *
                                owner->iconScale;
                // The shrinking is gentle, not a hard cap: ground at twice the limit gives a
                // factor of 80/81, at 81 times the limit a half. Just above the limit the factor
                // is close to 1, so icons do not jump in size while zooming.
                if (ground > limit)
                    owner->iconScale *= (limit * 80.0) / (limit * 79.0 + ground);
            }
        }
        // Applied after both reductions, so neither can push the scale below the minimum.
        owner->iconScale = std::max(owner->iconScale, owner->minIconScale);
        owner->visibleIconArea = 0;
    }
    if (!resolveLayerIcon(layer, point, view, symbolId, label)) {
        currentIcon.reset();
        return;
    }
    int x = 0, y = 0;
    if (!screenPlaced) {
        view->mapToScreen(point->x, point->y, 0, x, y);
    } else {
        // Here the point's coordinates are fractions of the canvas: -1 is the left or top edge, 0
        // the middle, 1 the right or bottom edge. On a canvas 800 wide, 0 gives 400, to which dx
        // is added in pixels.
        x = dx + static_cast<int>((static_cast<int64_t>(point->x) + 1) * canvas->width / 2);
        y = dy + static_cast<int>((static_cast<int64_t>(point->y) + 1) * canvas->height / 2);
    }
    // Moves the corner so that the icon's anchor, not its corner, lies on the point.
    x -= currentIcon.anchor.x;
    y -= currentIcon.anchor.y;
    int w = currentIcon.image->getWidth(), h = currentIcon.image->getHeight();
    if (phase == PHASE_AREAS) {
        owner->visibleIconArea = 0;
    } else if (phase == PHASE_ROADS) {
        // Only the part on the canvas counts: an icon 32 wide at x = -10 adds 22 columns. The
        // outer maximum turns an icon wholly outside into 0 instead of a negative width.
        int64_t cw = std::max(0, std::min(x + w, canvas->width.load()) - std::max(x, 0));
        int64_t ch = std::max(0, std::min(y + h, canvas->height.load()) - std::max(y, 0));
        // Held at 2^30, so that many overlapping icons cannot overflow the int.
        owner->visibleIconArea = static_cast<int>(std::min<int64_t>(owner->visibleIconArea + cw * ch, 1 << 30));
    } else if ((phase == PHASE_OTHER && !force) || (phase == 0 && force)) {
        drawIconImage(graphics, currentIcon.image, x, y, currentIcon.transparency);
        // The largest icon of the draw widens the square in which the canvas looks for the objects under a point.
        view->pickMargin = std::max(view->pickMargin, std::max(w, h));
        // The frame starts one pixel outside the icon, so it does not cover the picture.
        if (point->id == getHighlightedId())
            graphics->draw3DRect(x - 1, y - 1, w + 1, h + 1, true);
    }
    currentIcon.reset();
}

// Leaves the icon in currentIcon, which the callers reset when they are done. A layer's icon is
// loaded through the owner and kept by scale step; a declared object brings its own, prepared
// beforehand, with the owner's fallback behind it.
bool MRCPainter::resolveLayerIcon(VLKPLayer* layer, VLKObject* point, MapTransform*, int symbol, const String* logo)
{
    if (layer) {
        // Objects share their layer's icons unless the layer has a logo for each object: then
        // object 3 of layer 12 has key 30012. The keys stay distinct as long as layer ids are
        // below 10000.
        int64_t key = getLayerId(layer);
        if (perObjectLogos(layer))
            key += static_cast<int64_t>(point->id) * 10000;
        std::array<IconStyle, 11>& icons = layerIcons[key];
        std::array<bool, 11>& kept = layerIconsKept[key];
        // Held to 0 to 10, the indexes of the eleven slots.
        int step = std::max(0, std::min(10, owner->getIconScaleTenths(-1.0)));
        if (kept[step]) {
            currentIcon = icons[step];
        } else {
            int minSize = intAttribute(layer, point, 7, 100, 5);
            // Only a successful load is kept. After a failure the slot stays open and the next
            // call tries again, since an image may become available later.
            if (owner->loadIcon(&currentIcon, nullptr, nullptr, symbol, logo ? *logo : noSuffix, owner->iconScale,
                                255, minSize)) {
                icons[step] = currentIcon;
                kept[step] = true;
            }
        }
        return currentIcon.image != nullptr;
    }
    IconStyle* icon = point && point->instanceof(OID_MRCLOCATION) ? static_cast<MRCLocation*>(point)->getIconStyle()
                                                                  : nullptr;
    if (!icon || !icon->image)
        icon = owner->getFallbackIcon();
    if (!icon || !icon->image) {
        logError(NO_FALLBACK);
        return false;
    }
    // A copy, so resetting currentIcon leaves the object's or the fallback's style as it was.
    currentIcon = *icon;
    return true;
}

bool MRCPainter::loadIcon(int symbol, const String& logo, double scale, int minSize)
{
    return owner->loadIcon(&currentIcon, nullptr, nullptr, symbol, logo, scale, 255, minSize);
}

void MRCPainter::drawIconImage(Graphics* graphics, Image* image, int x, int y, int transparency)
{
    graphics->drawImage(image, x, y, transparency);
}

void MRCPainter::drawScaledImage(Graphics* graphics, Image* image, int x, int y, int width, int height)
{
    graphics->drawImage(image, x, y, width, height, 255);
}

bool MRCPainter::isViewRotated(MapTransform* v)
{
    return v && v->instanceof(OID_MAPVIEW3D) && static_cast<MapView*>(v)->rotationZ != 0;
}

// Draws fills first, then strokes, then icons, so within one phase later kinds lie on top. The
// geometry comes from shape, everything about looks from rules.
void MRCPainter::paintPolylineObject(VLKObject* shape, MRCPolyline* rules, int phase, MapTransform* v,
                                     Graphics* graphics)
{
    if (phase % 10 != 0)
        return;
    double mpp = v->getMetresPerPixel();
    if (mpp < rules->minMPP || mpp > rules->maxMPP)
        return;
    // The declared fillColor counts only when there are no fill rules; as soon as one exists, the
    // rules alone decide.
    if (rules->fillRules.size() == 0) {
        if (phase == PHASE_AREAS && rules->fillColor)
            fillPolygon(phase, shape, v, graphics, rules->fillColor);
    } else {
        for (int i = 0; i < rules->fillRules.size(); i++) {
            if (rules->getFillPhase(i) == phase)
                fillPolygon(phase, shape, v, graphics, rules->getFillColor(i, mpp));
        }
    }
    bool polygon = rules->instanceof(OID_MRCPOLYGON);
    // Without stroke rules a polygon gets a closed border of width 1, and a line the width -1,
    // which strokePolyline replaces by one from the zoom level. The call is made in every phase
    // that gets here; strokePolyline picks the line or the arrows by phase.
    if (rules->strokeRules.size() == 0) {
        strokePolyline(phase, shape->layer, shape, v, graphics, polygon ? 1 : -1,
                       rules->strokeColor ? rules->strokeColor : &defaultLineColour, rules->arrowColor, 0, polygon);
        return;
    }
    for (int i = 0; i < rules->strokeRules.size(); i++) {
        if (rules->getStrokePhase(i) != phase)
            continue;
        int width = rules->getStrokeWidth(i, mpp);
        // A width of zero or less hides this rule's line at the present resolution.
        if (width <= 0)
            continue;
        int offset = rules->getStrokeOffset(i, mpp);
        // Without a rule colour: the shape's colour attribute (a layer object's), else the rules object's line
        // colour, else grey.
        int attribute = shape->layer ? intAttribute(shape->layer, shape, 6, 11, 0) : 0;
        // The attribute holds red, green and blue in its upper three bytes: 0x33669900 gives 0x33,
        // 0x66, 0x99. Its lowest byte is ignored and the colour is opaque. Zero means no colour,
        // so black needs a nonzero lowest byte.
        if (Color* colour = rules->getStrokeColor(i, mpp))
            workColour = *colour;
        else if (attribute != 0)
            workColour = Color((attribute >> 24) & 0xFF, (attribute >> 16) & 0xFF, (attribute >> 8) & 0xFF, 255);
        else if (rules->strokeColor)
            workColour = *rules->strokeColor;
        else
            workColour = Color(128, 128, 128, 255);
        // The rule's own phase was checked above. PHASE_AREAS is passed whatever that phase is,
        // because strokePolyline draws the line itself only under that value.
        strokePolyline(PHASE_AREAS, shape->layer, shape, v, graphics, width, &workColour, nullptr, offset, polygon);
    }
    for (int i = 0; i < rules->iconRules.size(); i++) {
        if (rules->getIconPhase(i) != phase)
            continue;
        int size = rules->getIconWidth(i, mpp);
        if (size <= 0)
            continue;
        int symbol = rules->getIconInt(i, 2, mpp, 0);
        // Without a spacing of its own, a rule sets its icons one icon size apart.
        int spacing = rules->getIconInt(i, 4, mpp, size);
        int offset = rules->getIconOffset(i, mpp);
        const String& logo = rules->getIconText(i, 3, mpp);
        // paintIconsAlongLine reads the count from the buffer, so it has to be stored there. The
        // outline is not closed here: a polygon's last edge gets icons only if its points repeat
        // the first one.
        geometry.count = shape->decodeGeometry(geometry);
        paintIconsAlongLine(graphics, geometry, symbol, logo, spacing, size, owner->iconScale, offset);
    }
}

// Draws the line in PHASE_AREAS and the arrows in PHASE_OTHER, each only when its colour is given.
// The shared buffers geometry, strokeBuffer and offsetBuffer are overwritten by each call.
void MRCPainter::strokePolyline(int phase, VLKPLayer*, VLKObject* object, MapTransform* v, Graphics* graphics,
                                int width, const Color* lineColour, const Color* arrowColour, int offsetPixels,
                                bool closed)
{
    if (phase != PHASE_AREAS && phase != PHASE_OTHER)
        return;
    if ((phase == PHASE_AREAS && !lineColour) || (phase == PHASE_OTHER && !arrowColour))
        return;
    double factor = owner->lineWidthFactor;
    // Offsets grow with the same factor as widths, so lines drawn side by side keep their
    // proportions.
    int offset = std::max(-MAX_OFFSET, std::min(ViewMath::truncInt(offsetPixels * factor), MAX_OFFSET));
    int n = object->decodeGeometry(geometry);
    if (closed && n > 0) {
        // The points already decoded have to survive the growth, as the first one is copied to the
        // end to close the outline.
        geometry.ensureCapacity(n + 1, true);
        geometry.x[n] = geometry.x[0];
        geometry.y[n] = geometry.y[0];
        n++;
    }
    if (n < 2)
        return;
    // A negative width means one taken from the zoom level. The product is truncated, then held to
    // 1 to 256: width 3 with factor 1.5 gives 4.
    int pixels = ViewMath::truncInt((width < 0 ? zoomPixels(7) : width) * factor);
    pixels = std::max(1, std::min(pixels, 256));
    // How far outside the canvas a segment may run and still reach it: half the stroke, the offset
    // and a pixel of reserve. Width 9 and offset -4 give 4 + 1 + 4 = 9. A smaller margin would cut
    // off strokes at the canvas edge.
    int margin = pixels / 2 + 1 + std::abs(offset);
    if (!v->projectPolyline(geometry.x, geometry.y, n, 0, strokeBuffer, false, 0, margin, offsetWork) ||
        strokeBuffer.count < 2)
        return;
    PointBuffer* line = &strokeBuffer;
    if (offset != 0) {
        offsetPolyline(strokeBuffer.x, strokeBuffer.y, strokeBuffer.count, offset, offsetBuffer, nullptr, 0,
                       offsetWork);
        line = &offsetBuffer;
    }
    if (phase == PHASE_AREAS) {
        graphics->setColor(*lineColour);
        graphics->setStroke(pixels, lineColour, 1);
        graphics->drawPolyline(line->x, line->y, line->count);
        // Puts the one-pixel stroke back, so that what is drawn next does not inherit this width.
        graphics->setStroke(1, nullptr, 1);
        return;
    }
    graphics->setColor(*arrowColour);
    drawArrows(graphics, *line, pixels);
}

// Draws a thin line along the points with a filled triangle in the middle of each segment,
// pointing the way the points run.
void MRCPainter::drawArrows(Graphics* graphics, const PointBuffer& points, int width)
{
    double half = width * 0.5;
    graphics->setStroke(1, nullptr, 1);
    for (int i = 1; i < points.count; i++) {
        double ex = points.x[i] - points.x[i - 1], ey = points.y[i] - points.y[i - 1];
        double length = std::sqrt(ex * ex + ey * ey);
        // Points are whole pixels, so this skips segments of no length. The last one is still
        // drawn as a line, and the test after it keeps it from dividing by zero.
        if (length < 1.0 && i != points.count - 1)
            continue;
        graphics->drawLine(points.x[i - 1], points.y[i - 1], points.x[i], points.y[i]);
        if (length <= 0)
            continue;
        double ux = ex / length, uy = ey / length;
        double mx = (points.x[i - 1] + points.x[i]) * 0.5, my = (points.y[i - 1] + points.y[i]) * 0.5;
        // The tip lies half a width ahead of the middle, the other corners half a width behind and
        // to either side. For a segment running right through (50, 20) with width 8 the corners
        // are (54, 20), (46, 24) and (46, 16).
        int xs[3] = {static_cast<int>(std::lround(mx + ux * half)),
                     static_cast<int>(std::lround(mx - ux * half - uy * half)),
                     static_cast<int>(std::lround(mx - ux * half + uy * half))};
        int ys[3] = {static_cast<int>(std::lround(my + uy * half)),
                     static_cast<int>(std::lround(my - uy * half + ux * half)),
                     static_cast<int>(std::lround(my - uy * half - ux * half))};
        graphics->fillPolygon(xs, ys, 3, false);
    }
}

// The phase is ignored: callers check it beforehand.
void MRCPainter::fillPolygon(int, VLKObject* object, MapTransform* v, Graphics* graphics, const Color* colour)
{
    if (!colour || colour->getAlpha() == 0)
        return;
    int n = object->decodeGeometry(geometry);
    if (n < 3)
        return;
    graphics->setColor(*colour);
    if (v->projectPolyline(geometry.x, geometry.y, n, 0, strokeBuffer, true, 0, 0, offsetWork) &&
        strokeBuffer.count >= 3) {
        graphics->fillPolygon(strokeBuffer.x, strokeBuffer.y, strokeBuffer.count, false);
        return;
    }
    // No edge on the screen: the outline either misses the canvas or covers it whole.
    int mx = 0, my = 0;
    // With no edge in view, every pixel lies on the same side of the outline, so testing the one
    // at (1, 1) decides for the whole canvas.
    v->screenToMap(1, 1, mx, my);
    if (pointInPolygon(geometry.x, geometry.y, n, mx, my))
        graphics->fillRect(0, 0, canvas ? canvas->width.load() : 0, canvas ? canvas->height.load() : 0);
}

// Projects and shifts the line as strokePolyline does, then loads an icon of the wanted size and
// spreads it along the result.
void MRCPainter::paintIconsAlongLine(Graphics* graphics, const PointBuffer& points, int symbol, const String& logo,
                                     int spacing, int iconSize, double iconScale, int offset)
{
    if (!view || !canvas || points.count < 1)
        return;
    offset = std::max(-MAX_OFFSET, std::min(offset, MAX_OFFSET));
    iconSize = std::min(iconSize, MAX_OFFSET);
    // Icons reach beyond the line, so segments up to one icon size outside the canvas, plus the
    // offset, are kept.
    int margin = std::abs(offset) + std::max(iconSize, 0);
    if (!view->projectPolyline(points.x, points.y, points.count, 0, strokeBuffer, false, 0, margin, offsetWork) ||
        strokeBuffer.count < 1)
        return;
    const PointBuffer* line = &strokeBuffer;
    if (offset != 0) {
        offsetPolyline(strokeBuffer.x, strokeBuffer.y, strokeBuffer.count, offset, offsetBuffer, nullptr, 0,
                       offsetWork);
        line = &offsetBuffer;
    }
    // Loaded once to learn its size, then again at the scale that makes its diagonal iconSize.
    // Loaded at 0.5 as 30 by 40, its diagonal is 50; for iconSize 25 the second scale is 25 / 50 *
    // 0.5 = 0.25. It is held to 1.0, so an icon is not enlarged beyond full size. Size -1 keeps
    // the first load.
    loadIcon(symbol, logo, iconScale, 1);
    if (currentIcon.image && iconSize != -1) {
        double w = currentIcon.image->getWidth(), h = currentIcon.image->getHeight();
        loadIcon(symbol, logo, std::min(1.0, iconSize / std::sqrt(w * w + h * h) * iconScale), 1);
    }
    // A spacing below 1 would keep the loop in placeIconsAlong from advancing.
    if (currentIcon.image)
        placeIconsAlong(graphics, *line, std::max(spacing, 1));
    currentIcon.reset();
}

// Sets an icon on the first point and then one per spacing pixels, measured along the line and
// around its corners. Needs at least one point, a loaded currentIcon and a spacing above zero.
void MRCPainter::placeIconsAlong(Graphics* graphics, const PointBuffer& points, int spacing)
{
    Image* image = currentIcon.image;
    auto place = [&](int x, int y) {
        // Decided by the point on the line, so an icon whose point is off the canvas is left out
        // even if its edge would show.
        if (x >= 0 && y >= 0 && x < canvas->width && y < canvas->height)
            drawIconImage(graphics, image, x - currentIcon.anchor.x, y - currentIcon.anchor.y, 255);
    };
    place(points.x[0], points.y[0]);
    double walked = 0;
    for (int i = 1; i < points.count; i++) {
        double ex = points.x[i] - points.x[i - 1], ey = points.y[i] - points.y[i - 1];
        double length = std::sqrt(ex * ex + ey * ey);
        // walked is the distance since the last icon and stays below spacing, so at starts above
        // zero and a segment of no length never reaches the division. With spacing 10 and two
        // segments of 25, icons stand at 10 and 20 of the first; 5 pixels are carried over, so the
        // second has them at 5, 15 and 25.
        double at = spacing - walked;
        for (; at <= length; at += spacing)
            place(static_cast<int>(std::lround(points.x[i - 1] + ex * at / length)),
                  static_cast<int>(std::lround(points.y[i - 1] + ey * at / length)));
        walked = length - (at - spacing);
    }
}

// Computes a line parallel to the given one: the ends move at right angles to their segments, the
// joints to where the shifted segments meet. out gets at most n points, fewer where sharp turns
// are dropped. out and work are overwritten, so callers pass buffers separate from the input.
void MRCPainter::offsetPolyline(const int* xs, const int* ys, int n, double offset, PointBuffer& out,
                                const double* factors, int factorCount, PointBuffer& work)
{
    out.ensureCapacity(std::max(n, 1), false);
    out.count = 0;
    if (n < 1)
        return;
    if (n < 2) {
        out.x[0] = xs[0];
        out.y[0] = ys[0];
        out.count = 1;
        return;
    }
    // Half-pixel units: the distance is |offset| - 1/2 pixel, in 1/256 pixel; the sign picks the side.
    int64_t h = (static_cast<int64_t>(512.0 * std::fabs(offset)) - 256) / 2;
    // An offset of -3 gives h = (1536 - 256) / 2 = 640, which is 2.5 pixels, and side -1. Callers
    // do not come here with offset 0.
    int side = offset < 0 ? -1 : 1;
    auto distanceAt = [&](int i) -> int64_t {
        if (!factors || factorCount <= 0)
            return h;
        // Points beyond the end of the factors take the last factor.
        double f = factors[std::max(0, std::min(i, factorCount - 1))];
        return static_cast<int64_t>(h * f);
    };
    // Unit directions of the segments (16.16), zero-length segments taking their neighbour's.
    work.ensureCapacity(n, false);
    int64_t lastX = 0, lastY = 0;
    bool found = false;
    for (int i = 0; i + 1 < n; i++) {
        int64_t ux = 0, uy = 0;
        unitVector(static_cast<int64_t>(xs[i + 1]) - xs[i], static_cast<int64_t>(ys[i + 1]) - ys[i], ux, uy);
        // A segment of no length has no normal. It takes the direction before it; those at the
        // very start are filled in once the first real direction is found.
        if (ux == 0 && uy == 0) {
            ux = lastX;
            uy = lastY;
        } else if (!found) {
            found = true;
            for (int k = 0; k < i; k++) {
                work.x[k] = static_cast<int>(ux);
                work.y[k] = static_cast<int>(uy);
            }
        }
        work.x[i] = static_cast<int>(ux);
        work.y[i] = static_cast<int>(uy);
        lastX = ux;
        lastY = uy;
    }
    // All points coincide, so there is no side to move to: the point is returned unshifted.
    if (!found) {
        out.x[0] = xs[0];
        out.y[0] = ys[0];
        out.count = 1;
        return;
    }
    // The right-hand normal of (ux, uy) on a screen whose y grows downwards is (-uy, ux).
    auto emit = [&](int64_t px, int64_t py, int64_t nx, int64_t ny, int64_t dist) {
        // p in pixels, n in 16.16, dist in 1/256 pixel: p + n * dist.
        int64_t fx = px * 65536 + nx * dist / 256 * side;
        // For a line running right through (100, 50), the normal is (0, 65536). With a distance of
        // 640 on side 1, y becomes 52.5 and is rounded to 53, below the line on the screen.
        int64_t fy = py * 65536 + ny * dist / 256 * side;
        out.x[out.count] = roundFixed(fx);
        out.y[out.count] = roundFixed(fy);
        out.count++;
    };
    int64_t dx = work.x[0], dy = work.y[0];
    emit(xs[0], ys[0], -dy, dx, distanceAt(0));
    for (int i = 1; i + 1 < n; i++) {
        int64_t ex = work.x[i], ey = work.y[i];
        // Cosine of the turn, in 1/65536.
        int64_t dot = (dx * ex + dy * ey) >> 16;
        // Dropping sharp turns also keeps the denominator below well above zero, so a joint moves
        // at most about 2.4 times the distance. dx and dy are not advanced here: the next joint is
        // compared with the last direction kept.
        if (dot < -42061) // the line turns back by more than about 130 degrees: the joint is dropped
            continue;
        int64_t cross = (ex * dy - ey * dx) >> 17;
        int64_t dist = distanceAt(i);
        // Within about half a degree of straight on, the normal of the next segment alone is exact
        // enough.
        if (cross >= -255 && cross <= 255) {
            emit(xs[i], ys[i], -ey, ex, dist);
        } else {
            // The miter point: the sum of the two normals scaled by 1 / (1 + cos).
            int64_t mx = -dy - ey, my = dx + ex;
            int64_t denominator = 65536 + dot;
            // A line going right and then down has dot 0 and the sum (-65536, 65536), so the joint
            // moves left and down by the full distance each, which is where the two shifted
            // segments cross.
            emit(xs[i], ys[i], mx * 65536 / denominator, my * 65536 / denominator, dist);
        }
        dx = ex;
        dy = ey;
    }
    emit(xs[n - 1], ys[n - 1], -work.y[n - 2], work.x[n - 2], distanceAt(n - 1));
}

// Answers for level 0 only. Lines and areas are tested in map units against their geometry,
// locations against the pixels of their icon.
bool MRCPainter::hitTest(VLKObject* object, int level, MapTransform* v, int x, int y, int tolerance)
{
    if (level != 0 || !object || !v || !owner || !object->instanceof(OID_MRCLOCATION))
        return false;
    MRCLocation* o = static_cast<MRCLocation*>(object);
    int mx = 0, my = 0;
    v->screenToMap(x, y, mx, my);
    bool hit = false;
    o->mgLock.lock();
    if (o->visible && o->placed) {
        if (o->instanceof(OID_MRCPOLYLINE)) {
            MRCPolyline* line = static_cast<MRCPolyline*>(o);
            double mpp = v->getMetresPerPixel();
            int pixels = -1;
            for (int i = 0; i < line->strokeRules.size(); i++) {
                // The widest stroke at this resolution sets the reach. With no rule to give a
                // width, -1 remains and the zoom level decides.
                if (line->strokeRules.elementAt(i))
                    pixels = std::max(pixels, line->getStrokeWidth(i, mpp));
            }
            if (pixels < 0)
                pixels = zoomPixels(4);
            int n = o->decodeGeometry(geometry);
            geometry.count = n;
            // The whole width, not half of it, counts on each side of the line, with the tolerance
            // added, so a line can be hit somewhat outside its drawn edge.
            int reach = v->screenToMapLength(std::min(pixels, MAX_OFFSET) + std::max(tolerance, 0));
            hit = n > 0 && grid.nearPolyline(mx, my, geometry, std::max(reach, 0));
            if (!hit && o->instanceof(OID_MRCPOLYGON) && n >= 3) {
                // An outline whose last point repeats its first is tested without the repeat.
                int m = geometry.x[0] == geometry.x[n - 1] && geometry.y[0] == geometry.y[n - 1] ? n - 1 : n;
                hit = pointInPolygon(geometry.x, geometry.y, m, mx, my);
            }
        } else {
            view = v;
            o->prepareIcon(v);
            int symbol = 0;
            if (!o->getIntProperty(symbol, 3))
                symbol = 0;
            hit = paintIconAt(mx, my, false, nullptr, o, 0, 0, symbol, nullptr, v, 0);
        }
    }
    o->mgLock.unlock();
    return hit;
}

// Draws nothing: tells whether the map position (x, y) falls on a pixel of the point's icon that
// is not transparent. The icon is resolved and placed the same way as in drawIcon, and the two
// have to stay in step for hits to match what is seen.
bool MRCPainter::paintIconAt(int x, int y, bool screenPlaced, VLKPLayer* layer, VLKObject* point, int dx, int dy,
                             int symbolId, const String* label, MapTransform* v, int margin)
{
    if (!point || !v || !canvas)
        return false;
    if (!layer && point->instanceof(OID_MRCLOCATION)) {
        MRCLocation* o = static_cast<MRCLocation*>(point);
        double mpp = v->getMetresPerPixel();
        // The same range as in paintLocation, so an icon hidden at this resolution cannot be hit.
        if (mpp > o->maxMPP || mpp < o->minMPP)
            return false;
    }
    int sx = 0, sy = 0;
    v->mapToScreen(x, y, 0, sx, sy);
    if (!resolveLayerIcon(layer, point, v, symbolId, label)) {
        currentIcon.reset();
        return false;
    }
    int px = 0, py = 0;
    if (!screenPlaced) {
        v->mapToScreen(point->x, point->y, 0, px, py);
    } else {
        px = dx + static_cast<int>((static_cast<int64_t>(point->x) + 1) * canvas->width / 2);
        py = dy + static_cast<int>((static_cast<int64_t>(point->y) + 1) * canvas->height / 2);
    }
    px -= currentIcon.anchor.x;
    py -= currentIcon.anchor.y;
    Image* image = currentIcon.image;
    MImageLib* base = currentIcon.baseImage;
    int w = image->getWidth(), h = image->getHeight();
    // Transparency is read from the base image, so an icon without one is never hit. The margin
    // widens the box on all four sides.
    bool candidate = base && sx >= px - margin && sx < px + w + margin && sy >= py - margin && sy < py + h + margin;
    bool hit = false;
    if (candidate && base->width > 0 && base->height > 0 && w > 0 && h > 0) {
        // The pick offset goes back to the unscaled cell of the symbol's place in its strip of ten.
        bool square = base->width % base->height == 0;
        // The icon on the screen may be scaled, the strip is not. In a strip of 320 by 32, symbol
        // 37 has cell 7, which starts at 224; if it is drawn 16 pixels wide, pixel 5 stands for 5
        // * 32 / 16 = 10 within the cell. The remainder by cells keeps shorter strips within their
        // width.
        int side = square ? base->height : base->width;
        int cells = square ? base->width / base->height : 1;
        int cell = square ? (std::abs(currentIcon.symbolId) % 10) % cells : 0;
        int ox = static_cast<int>(static_cast<int64_t>(sx - px) * side / w);
        int oy = static_cast<int>(static_cast<int64_t>(sy - py) * base->height / h);
        hit = !base->isTransparentIn(Rectangle(cell * side, 0, side, base->height), ox, oy);
    }
    currentIcon.reset();
    return hit;
}

// Keeps track of the object under the pointer and passes the event to the component's handler
// under the object's id. Returns 1 for a press, release or drag on a declared object when there is
// a handler, otherwise 0.
int MRCPainter::handleObjectEvent(VLKObject* object, int eventId, int, int, bool, int, int)
{
    if (!owner)
        return 0;
    bool cleared = false;
    String exited;
    stateLock.lock();
    if (eventId == 505 && mouseOverObject) {
        MRCLocation* previous = static_cast<MRCLocation*>(mouseOverObject);
        previous->mgLock.lock();
        previous->mouseOver = false;
        previous->mgLock.unlock();
        // When the pointer leaves to no object, the id is noted here and reported after stateLock
        // is released. With an object given, the switch below reports the exit, so it is not sent
        // twice.
        if (!object)
            exited = previous->objectId;
        mouseOverObject = nullptr;
        highlightedId = NO_HIGHLIGHT;
        cleared = true;
    }
    stateLock.unlock();
    // Held for the time of the calls and released below, only when there is one. The handler is
    // called with neither stateLock nor an object's lock held, so it may call back into the
    // component.
    MRCEventHandler* handler = owner->holdEventHandler();
    int result = 0;
    if (handler && exited.length() > 0)
        handler->objectExited(exited);
    if (object && !object->layer && handler && object->instanceof(OID_MRCLOCATION)) {
        MRCLocation* o = static_cast<MRCLocation*>(object);
        // A move counts as well as an entry, so the object is marked again even if no entry event
        // came.
        if ((eventId == 503 || eventId == 504) && o->acceptsMouseOver) {
            // Released before stateLock is taken: the exit above takes stateLock first and mgLock
            // inside it, and nesting them the other way round could deadlock.
            o->mgLock.lock();
            o->mouseOver = true;
            o->mgLock.unlock();
            stateLock.lock();
            mouseOverObject = o;
            stateLock.unlock();
        }
        String id = o->objectId;
        switch (eventId) {
        case 501: handler->objectPressed(id); result = 1; break;
        case 502: handler->objectReleased(id); result = 1; break;
        case 503: handler->objectMoved(id); break;
        case 504: handler->objectEntered(id); break;
        case 505: handler->objectExited(id); break;
        case 506: handler->objectDragged(id); result = 1; break;
        default: break;
        }
    }
    if (handler)
        owner->releaseEventHandler();
    stateLock.lock();
    // Repaints after an exit and on every event while an object is under the pointer, so that its
    // mouse-over look follows.
    bool repaint = cleared || mouseOverObject;
    stateLock.unlock();
    if (repaint && canvas)
        canvas->repaint(nullptr);
    return result;
}

// Has to be called before an object is deleted: mouseOverObject is a plain pointer, and the next
// exit event would lock the object through it.
void MRCPainter::forgetObject(VLKObject* object)
{
    stateLock.lock();
    if (mouseOverObject == object) {
        mouseOverObject = nullptr;
        highlightedId = NO_HIGHLIGHT;
    }
    stateLock.unlock();
}

int MRCPainter::getHighlightedId()
{
    // Without stateLock: a paint asks under an object's mgLock, and the pointer's exit takes that lock while it
    // holds stateLock.
    return highlightedId.load();
}

// Appends the object's description, whose parts are divided by bars. Mode 0 gives the short form,
// other modes give each part a line of its own.
void MRCPainter::getObjectInfo(int mode, VLKObject* object, String& text)
{
    MASSERT_MSG(object != nullptr, "o");
    String description;
    if (object->instanceof(OID_MRCLOCATION))
        description = static_cast<MRCLocation*>(object)->getSTRING(0);
    else if (object->layer)
        stringAttribute(object->layer, object, 0, 5, description);
    if (mode == 0) {
        int bar = description.indexOf(u'|');
        // A bar among the first two characters does not cut: "Cafe|Main Street" is shortened to
        // "Cafe", while "A|B" stays whole.
        if (bar >= 2)
            description = description.substring(0, bar);
    } else {
        for (int i = 0; i < description.length(); i++) {
            if (description[i] == u'|')
                description.setCharAt(i, u'\n');
        }
    }
    if (description.length() > 0)
        text.append(description);
    else if (mode == 0)
        text.append(u"XXX");
}

int MRCPainter::notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD, MWORD, MWORD, MWORD)
{
    MapTransform* v = reinterpret_cast<MapTransform*>(w2);
    // For this notification w2 carries the view. Its metres per pixel, truncated, become the zoom
    // level from which zoomPixels derives line widths: 2.7 is passed on as 2.
    if (w1 == 1 && v && owner)
        owner->updateZoomLevel(ViewMath::truncInt(v->getMetresPerPixel()));
    return 0;
}
