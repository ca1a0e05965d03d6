// The scale bar widget.
#include "mwtmaplet/Scalebar.h"

#include <cmath>

#include "mapengine/LabelGrid.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapLayer.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MultiPainter.h"
#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Frame.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/ScaleStep.h"

namespace {

// Draws a scale bar through a canvas object whose painter is the widget itself. The shown paint
// recomputes text and length when the scale key or the units change, draws the bar and stores its
// area; the draw-level paint later marks that area in the label grid. Events reset the key and ask
// for a repaint, so the new length is worked out in the next drawBar and not in the handler.
constexpr int CURSOR_DEFAULT = 0;
constexpr int CURSOR_HAND = 4;
// The recompute event.
constexpr int RECOMPUTE = 910;

void setCursor(SkinRP* rootPanel, int type)
{
    if (rootPanel && rootPanel->frame)
        rootPanel->frame->setCursorType(type);
}

} // namespace

Scalebar::Scalebar() : highlightColour(255, 112, 32, 255) {}

Scalebar::~Scalebar()
{
    // The layer's painter points back to this widget, so it must leave the canvas before it is
    // deleted.
    if (canvas && canvasObject)
        canvas->removeObjects(canvasObject, false, nullptr);
    delete canvasObject;
}

bool Scalebar::instanceof(int classId) const
{
    return classId == OID_SCALEBAR || MapObjectPainter::instanceof(classId) || MapletComponent::instanceof(classId);
}

void Scalebar::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    // A repeated initSkin finds the object already there and does not add a second one.
    if (!canvasObject && maplet && maplet->canvas) {
        canvas = maplet->canvas;
        canvasObject = new MapLayer;
        canvasObject->painter = this;
        canvas->addObject(canvasObject, levels, levelCount);
    }
    // For this key and NO_HL only presence counts, not the value: NO_HL switches the highlight off
    // by merely existing.
    redrawOnModeChange = getSkinString(keyPrefix + u"REDRAW_ON_MODE_CHANGE") != nullptr;
    highlight = getSkinString(keyPrefix + u"NO_HL") == nullptr;
    if (Color* c = getSkinColor(u"SCALEBAR_HLCOL"))
        highlightColour = *c;
    if (name) {
        int a = getSkinInt(*name + u"_ALIGNMENT");
        if (a != NO_INT)
            alignment = a;
    }
    text = String();
}

int Scalebar::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case Event::MOUSE_ENTER:
        highlighted = true;
        setCursor(skinRP, CURSOR_HAND);
        repaint();
        break;
    case Event::MOUSE_EXIT:
        highlighted = false;
        setCursor(skinRP, CURSOR_DEFAULT);
        repaint();
        break;
    case Event::MOUSE_DOWN:
        if (maplet)
            maplet->setMetricDisplay(!maplet->isMetricDisplay());
        // Zero forces drawBar to choose the length again even if the scale has not changed.
        scaleKey = 0;
        refresh();
        break;
    case RECOMPUTE:
        scaleKey = 0;
        refresh();
        break;
    default:
        break;
    }
    return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void Scalebar::refresh()
{
    if (panel)
        panel->repaint();
    // Repainting the panel shows the bar anew; this also asks the canvas itself to repaint.
    if (redrawOnModeChange && canvas)
        canvas->repaint(nullptr);
}

void Scalebar::canvasPosition(int& x, int& y)
{
    x = 0;
    y = 0;
    // Adds the offsets up to the panel, whose own bounds are left out, then takes off the canvas
    // origin: a widget at (10, 200) in a container at (5, 0), with the canvas at (0, 20), lies at
    // (15, 180).
    for (MWTComponent* w = this; w && w != panel; w = w->parent) {
        x += w->bounds.x;
        y += w->bounds.y;
    }
    if (maplet && maplet->canvasBounds) {
        x -= maplet->canvasBounds->x;
        y -= maplet->canvasBounds->y;
    }
}

bool Scalebar::hitTest(VLKObject*, int, MapTransform*, int, int, int) { return false; }

void Scalebar::paint(VLKObject*, int level, MapTransform* view, Graphics* graphics)
{
    // Handled before the null checks because marking needs neither view nor graphics.
    if (level == LEVEL_DRAWN) {
        markLabelArea();
        return;
    }
    if (!view || !graphics)
        return;
    // A hidden bar gives its area back, so that later draws may put labels there.
    if (!isVisible()) {
        areaLock.lock();
        areaSet = false;
        areaLock.unlock();
        return;
    }
    drawBar(graphics, view);
}

void Scalebar::markLabelArea()
{
    // The area is copied so that the lock is not held while the canvas and the grid are used.
    areaLock.lock();
    bool set = areaSet;
    int left = area[0], top = area[1], right = area[2], bottom = area[3];
    areaLock.unlock();
    // Runs inside the canvas's draw, with its lock: the entry's painter is the one drawing.
    if (!set || !canvas || canvas->mapEntries.size() == 0)
        return;
    Object* painter = canvas->mapEntries[0]->painter;
    // The class check must come first, since the static casts below verify nothing.
    if (!painter || !painter->instanceof(OID_MULTIPAINTER))
        return;
    LabelGrid* grid = static_cast<MultiPainter*>(static_cast<MapEventListener*>(painter))->grid;
    if (grid)
        grid->mark(left, top, right, bottom);
}

double Scalebar::measureMetresPerPixel(MapTransform* view)
{
    int x = 0, y = 0;
    canvasPosition(x, y);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view->screenToMap(x, y, x1, y1);
    // A span of 100 pixels is measured and divided by 100: a distance of 250 gives 2.5 per pixel.
    // A missing map or a zero distance yields 0.01, so the result is never zero.
    view->screenToMap(x + 100, y, x2, y2);
    double distance = view->map ? view->map->getDistance(x1, y1, x2, y2) : 0.0;
    double mpp = distance * 0.01;
    return mpp == 0.0 ? 0.01 : mpp;
}

void Scalebar::drawBar(Graphics* g, MapTransform* view)
{
    double viewScale = view->getMetresPerPixel() * 10.0;
    // The range test comes before the cast because converting a double that does not fit an int is
    // undefined. 2.53 and 2.57 metres per pixel both give key 25 and keep the bar; below 0.1 the
    // key is 0, so the bar is recomputed at every paint.
    int key = std::isfinite(viewScale) && std::fabs(viewScale) < 2e9 ? (int)viewScale : 0;
    bool metricNow = maplet ? maplet->isMetricDisplay() : true;
    if (scaleKey == 0 || key != scaleKey || metricNow != metric) {
        scaleKey = key;
        metric = metricNow;
        // At 2.5 metres per pixel and a width of 100, 200 m takes 80 pixels and 500 m would take
        // 200, so the bar becomes 80 pixels long with the text "200 m".
        ScaleStep::choose(measureMetresPerPixel(view), bounds.width, metric, text, barLength);
    }
    int x0 = 0, y0 = 0;
    canvasPosition(x0, y0);
    int width = bounds.width, height = bounds.height;
    // Labels keep away from where the bar would stand centred in the widget.
    areaLock.lock();
    area[0] = x0 + ((width - barLength) >> 1);
    area[1] = y0;
    area[2] = area[0] + barLength;
    area[3] = y0 + height;
    areaSet = true;
    areaLock.unlock();
    // With x0 at 300 and a bar of 80, alignment 2 starts the bar at 218; alignment 0 leaves x0 as
    // it is.
    if (alignment == 2)
        x0 = x0 - barLength - 2;
    else if (alignment != 0)
        x0 += (width - barLength) >> 1;

    Color white(255, 255, 255, 255);
    Color black(0, 0, 0, 255);
    const Color& fill = highlighted && highlight ? highlightColour : white;
    if (font && skinRP) {
        g->setFont(*font);
        FontMetrics* metrics = skinRP->getFontMetrics(*font);
        if (metrics) {
            // Measured once and then kept; while no metrics are available it stays 0 and the small
            // bar is drawn.
            if (textAscent == 0)
                textAscent = metrics->getAscent();
            MapPaintContext::drawHaloString(g, text, x0 + barLength / 2, y0 + textAscent, white, black, true,
                                            metrics);
            skinRP->releaseFontMetrics(metrics);
        }
    }
    // Frame height, inset of the blocks, block height, extra width of the frame and of the last block.
    const bool large = textAscent > 12;
    const int frameHeight = large ? 12 : 6, inset = large ? 10 : 5, blockHeight = large ? 8 : 4;
    const int frameExtra = large ? 4 : 2, blockExtra = large ? 2 : 1;
    const int bottom = y0 + height + 1;
    g->setColor(black);
    // The frame is filled black first and the second and fourth quarters are then painted over it.
    // For a small bar of 80 the frame is 82 wide and 6 high, with blocks at 20 to 40 and 60 to 81,
    // which leaves a black edge of one pixel above, below and at the right.
    g->fillRect(x0, bottom - frameHeight, barLength + frameExtra, frameHeight);
    g->setColor(fill);
    g->fillRect(x0 + barLength / 4, bottom - inset, barLength / 4, blockHeight);
    g->fillRect(x0 + 3 * barLength / 4, bottom - inset, blockExtra + barLength / 4, blockHeight);
}
