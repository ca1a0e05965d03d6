// The overview map widget.
#include "mwtmaplet/MapOverview.h"

#include <cmath>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/AutoModeController.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/MultiPainter.h"
#include "maplet/PMapDataController.h"
#include "maplet/SessionHolder.h"
#include "maplet/ViewAnimator.h"
#include "mawt/Event.h"
#include "mawt/Frame.h"
#include "mawt/Graphics.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/Properties.h"
#include "mwt/AppContext.h"
#include "mwt/SkinRP.h"
#include "mutil/Trigger.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletPanel.h"
#include "mwtmaplet/RepaintBridge.h"

namespace {

// Shows a small overview of the main map on a canvas of its own, outlines the area the main map
// displays, and turns pen input on it into moves of the main map. Canvas events arrive in
// notification, which copies the views and raises flags; onTrigger later acts on those flags by
// building or dropping the map, moving the overview and requesting data. initSkin must have
// created the canvas and setVisible its rectangle before onTrigger can build a map. The view
// copies, footprint corners and marker lists are shared between threads under one lock, which is
// released before calls that take it again.
constexpr int LOG_ERROR = 4;
constexpr int CURSOR_DEFAULT = 0;
constexpr int CURSOR_ARROW = 1;
constexpr int CURSOR_HAND = 4;
// Canvas events: before a draw, after it, map added, shut down, frozen, unfrozen.
constexpr int BEFORE_DRAW = 1;
constexpr int DRAWN = 2;
constexpr int MAP_ADDED = 5;
constexpr int SHUT_DOWN = 6;
constexpr int FROZEN = 7;
constexpr int UNFROZEN = 8;
// A map's event: a layer was updated.
constexpr int LAYER_UPDATED = 0;
// Pi rounded to float precision, slightly above the double value.
constexpr double PI_F = 3.1415927410125732;

String parameterOf(AppContext* application, const char16_t* key, const String& fallback)
{
    // Falls back both without an application and when the parameter is not set.
    const String* value = application ? application->getParameter(String(key), nullptr) : nullptr;
    return value ? *value : fallback;
}

// Crossing-number test of a closed ring of n points.
bool insideRing(const int* xs, const int* ys, int n, int x, int y)
{
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        // The first test picks the edges that straddle y, which also leaves out horizontal ones
        // and so keeps the divisor from being 0. For the square 0..10 and the point (5, 5), the
        // left edge crosses at 0 and does not count, the right one at 10 does: one flip, inside.
        if ((ys[i] > y) != (ys[j] > y) &&
            x < (double)(xs[j] - xs[i]) * (y - ys[i]) / (double)(ys[j] - ys[i]) + xs[i])
            inside = !inside;
    }
    return inside;
}

} // namespace

MapOverview::MapOverview()
    : markerPoints(4), markerRegions(4), footprintColour(0, 0, 178, 255), shadowColour(255, 200, 0, 255)
{
    // The same state that onTrigger returns the watch to after a forced sync; a draw of the main
    // canvas starts it.
    syncWatch.reset();
}

MapOverview::~MapOverview()
{
    // The widget is taken off the trigger, the main canvas and the map first, so that none of them
    // calls into it while its parts are being freed.
    Trigger* trigger = application ? application->getTrigger() : nullptr;
    if (trigger && triggerRegistered)
        trigger->registerClient(this, false);
    if (mainCanvas && listeningToMain)
        mainCanvas->setListener(this, false);
    if (VLKPMap* shown = map)
        shown->setListener(this, false);
    bool stopped = true;
    if (canvas) {
        canvas->setListener(this, false);
        canvas->requestStop();
        // The wait is bounded, and its result decides below whether the objects the thread uses
        // may be freed.
        stopped = canvas->join(3000);
        if (stopped) {
            canvas->shutdown();
            delete canvas;
            delete bridge;
            delete entry;
        }
    }
    if (stopped) {
        delete painter;
        delete pointBuffer;
        delete autoMode;
        delete animator;
    } else {
        // A canvas thread that does not end is left alone with all it may still reach: the canvas, its entry and
        // painter, the point buffer, the paint trigger and the animator. The painter asks the maplet for nothing
        // more, as the maplet may go before the thread ends.
        Log::getLog()->log(String(u"MapOverview: can't shutdown canvas"), LOG_ERROR);
        if (painter)
            painter->detachMaplet();
    }
    delete mainView;
    delete overviewView;
    // The region names were allocated by ADD_MARKER and go with their list; the points came in as
    // event arguments and are merely dropped.
    markerRegions.removeAllElements(true);
    markerPoints.removeAllElements(false);
}

bool MapOverview::instanceof(int classId) const
{
    return classId == OID_MAPOVERVIEW || MapletComponent::instanceof(classId) || Listener::instanceof(classId) ||
           UITriggerClient::instanceof(classId);
}

void MapOverview::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    blinkOn = true;
    String key = name ? *name + u"_ARGS" : String(u"ARGS");
    String* childName = getSkinString(key);
    mapChild = findCreatedChild(childName ? *childName : String(u"MAP"), true);
    // Kept from the first call that finds the child, since initCanvas puts this rectangle back
    // before it builds the map.
    if (mapChild && !homeSaved) {
        savedHome.setBounds(mapChild->home.x, mapChild->home.y, mapChild->home.width, mapChild->home.height);
        homeSaved = true;
    }
    // A repeated call ends here, so the canvas, the listeners and the trigger registration are set
    // up once. Without a maplet nothing is built, and onTrigger does nothing.
    if (!maplet || canvas)
        return;
    mainCanvas = maplet->canvas;
    canvas = new MapCanvas(application ? application->getTrigger() : nullptr);
    canvas->setName(String(u"MCOV"));
    autoMode = new AutoModeController(canvas);
    bridge = new RepaintBridge(skinRP);
    canvas->repaintListener = bridge;
    animator = new ViewAnimator;
    int flight = getSkinInt(keyPrefix + u"PANIMATION");
    // NO_INT marks a value the skin does not give; the flight then lasts 350.
    animator->duration = flight != NO_INT ? flight : 350;
    // Attached before the canvas starts, so that its first BEFORE_DRAW already yields a copy of
    // the overview's view.
    canvas->setListener(this, true);
    canvas->start();
    if (Color* c = getSkinColor(keyPrefix + u"CANVASBGCOL"))
        canvas->background = *c;
    int width = getSkinInt(keyPrefix + u"VIEWRECTWIDTH");
    if (width != NO_INT)
        footprintWidth = width;
    if (Color* c = getSkinColor(keyPrefix + u"VIEWRECTCOL1"))
        footprintColour = *c;
    if (Color* c = getSkinColor(keyPrefix + u"VIEWRECTCOL2"))
        shadowColour = *c;
    int speed = getSkinInt(keyPrefix + u"BLINKSPEED");
    if (speed != NO_INT)
        blinkSpeed = speed;
    String* feedback = getSkinString(keyPrefix + u"FEEDBACK");
    // Immediate mode moves the main map while the footprint is dragged; delayed mode shifts just
    // the outline and moves the main map on release. A missing or different skin value means
    // immediate.
    feedbackMode = feedback && feedback->equalsIgnoreCase(u"DELAYED") ? MODE_DELAYED : MODE_IMMEDIATE;
    if (mainCanvas) {
        mainCanvas->setListener(this, true);
        listeningToMain = true;
    }
    if (Trigger* trigger = application ? application->getTrigger() : nullptr) {
        // Registered last, when everything onTrigger relies on exists.
        trigger->registerClient(this, true);
        triggerRegistered = true;
    }
}

void MapOverview::setVisible(bool visible)
{
    MapletComponent::setVisible(visible);
    if (!visible)
        return;
    if (mapChild && mapChild->name) {
        Rectangle* inner = getSkinRect(*mapChild->name + u"_IS0");
        Rectangle* outer = getSkinRect(*mapChild->name + u"_S0");
        int dx = 0, dy = 0, dw = 0, dh = 0;
        // The canvas takes the child's home rectangle, corrected by how the inner skin rectangle
        // differs from the outer. With outer (0, 0, 100, 80), inner (4, 4, 92, 72) and home (200,
        // 10, 100, 80), the result is (204, 14, 92, 72). If either is missing, home is used
        // unchanged.
        if (inner && outer) {
            dx = inner->x - outer->x;
            dy = inner->y - outer->y;
            dw = inner->width - outer->width;
            dh = inner->height - outer->height;
        }
        canvasRect.setBounds(mapChild->home.x + dx, mapChild->home.y + dy, mapChild->home.width + dw,
                             mapChild->home.height + dh);
    }
    if (panel && name) {
        // The sibling whose name is SHOW plus this widget's name is marked as selected when the
        // overview appears.
        if (MWTComponent* show = panel->findCreatedChild(String(u"SHOW") + *name, false)) {
            show->flags |= SELECTED;
            show->repaint();
        }
    }
}

Object* MapOverview::makeController()
{
    MapPainterBase* mainEntry = mainCanvas ? mainCanvas->getMapEntry(0) : nullptr;
    Object* mainController = mainEntry ? mainEntry->controller : nullptr;
    // The overview loads its data with the same kind of controller as the main map. The PMap kind
    // also needs the store thread of a MapletPanel, so under any other panel the plain controller
    // is used.
    if (mainController && mainController->instanceof(OID_PMAPDATACONTROLLER) && panel &&
        panel->instanceof(OID_MAPLETPANEL))
        return new PMapDataController(sessionHolder, static_cast<MapletPanel*>(panel)->storeThread, -1, -1, -1, -1,
                                      -1, -1);
    return new MapDataController(sessionHolder, -1, -1, -1);
}

void MapOverview::initCanvas(bool on)
{
    if (!canvas)
        return;
    if (!on) {
        // A render thread that does not let go keeps the entry and the painter it may still draw with.
        if (canvas->shutdown()) {
            // The entry was built with a pointer to the painter, so it goes first.
            delete entry;
            delete painter;
        } else if (painter) {
            painter->detachMaplet();
        }
        // Cleared whether or not the objects could be freed, so that the next switch-on builds new
        // ones and onTrigger finds no entry to request data for.
        entry = nullptr;
        painter = nullptr;
        if (VLKPMap* shown = map)
            shown->setListener(this, false);
        map = nullptr;
        // Keeps the overview listening to the main canvas while it has no map of its own, so that
        // later events still arrive.
        if (mainCanvas && !listeningToMain) {
            mainCanvas->setListener(this, true);
            listeningToMain = true;
        }
        return;
    }
    // Nothing to do when the overview already has its map, or while the main canvas has none to
    // take over.
    if (canvas->getMapEntry(0) || !mainCanvas || !mainCanvas->getMapEntry(0))
        return;
    VLKPMap* mainMap = mainCanvas->getMapEntry(0)->map;
    if (mapChild && homeSaved)
        mapChild->home.set(savedHome.x, savedHome.y, savedHome.width, savedHome.height);
    canvas->setSize(canvasRect.width, canvasRect.height, 0x7FFFFFFF, 0x7FFFFFFF);
    // The part before the first underscore names the resources; a name without one, or starting
    // with one, is used whole. With no parameters or skin entries, a map called city_3 gives
    // res\city_OV for the properties and res\symcity for the symbols.
    int underscore = mainMap->name.indexOf(u'_');
    String prefix = underscore > 0 ? mainMap->name.substring(0, underscore) : mainMap->name;
    String p = parameterOf(application, u"pprop", prefix);
    String* propsSkin = getSkinString(keyPrefix + u"PAINTERPROPS");
    String* symbolSkin = getSkinString(keyPrefix + u"PAINTERSYM");
    String folder = parameterOf(application, u"res", String(u"res"));
    String path = folder;
    path.append(u'\\').append(propsSkin ? *propsSkin : p + u"_OV");
    String symbols = folder;
    symbols.append(u'\\').append(symbolSkin ? *symbolSkin : String(u"sym") + p);
    Properties* properties = application ? application->loadProperties(path, false, false) : nullptr;
    // The canvas still has no entry at this point, so onTrigger tries again while the widget is
    // visible. Past this check application is known not to be null, which the release at the end
    // relies on.
    if (!properties) {
        Log::getLog()->log(String(u"MapOverview::initCanvas() unable to load properties ") + path, LOG_ERROR);
        return;
    }
    map = mainMap;
    painter = new MultiPainter(maplet, properties, symbols, pointBuffer);
    entry = new MapletMapPainter(mainMap, painter, makeController(), nullptr, painter);
    canvas->addMap(entry);
    MapTransform* view = new MapTransform(canvas);
    // The overview starts with the whole raster in view; syncView then narrows it if the main map
    // shows far less.
    view->fitBounds(0, 0, mainMap->rasterWidth, mainMap->rasterHeight, 0);
    canvas->setMapView(view, animator, nullptr);
    mainMap->setListener(this, true);
    if (!listeningToMain) {
        mainCanvas->setListener(this, true);
        listeningToMain = true;
    }
    syncView(false);
    // The painter keeps its own copies; the table may be one the application caches.
    application->releaseProperties(properties);
}

void MapOverview::syncView(bool force)
{
    // While the pen is dragging, the overview must not move under it, so just the outline is
    // refreshed.
    if (captureState != 0) {
        repaint();
        return;
    }
    if (!canvas || !canvas->getMapEntry(0) || !mainCanvas || !mainCanvas->getMapEntry(0))
        return;
    // A frozen main map is followed by the forced call alone, which onTrigger makes once drawing
    // has been quiet.
    if (mainSuspended && !force)
        return;
    // Working on clones lets the lock go before the canvas calls below.
    lock.lock();
    MapTransform* main = mainView ? mainView->clone() : nullptr;
    MapTransform* over = overviewView ? overviewView->clone() : nullptr;
    lock.unlock();
    if (main && over && main->getVisibleRect()->width > 0) {
        // The overview stays put while it shows between 1.3 and 7.5 times the main map's width and
        // the two overlap. If the main map shows 1000 units, an overview of 8000 gives r = 8 and
        // is zoomed to about 2000; one of 1200 gives 1.2 and is widened to about 6000, or 20000
        // while the main map is suspended.
        double r = (double)over->getVisibleRect()->width / main->getVisibleRect()->width;
        bool far = r > 7.5 || (r < 1.3 && over->getZoomPercent() > 0);
        if (far || !over->intersects(main)) {
            MapTransform* moved = canvas->getMapView();
            if (moved) {
                moved->setCenter(main->centerX, main->centerY);
                if (far) {
                    double f = r < 1.3 ? (mainSuspended ? 20 : 6) : 2;
                    // On a large raster the sizes lie beyond the int range: they stop at its end.
                    moved->zoomToSize(ViewMath::truncInt(f * main->screenToMapLength(mainCanvas->width)),
                                      ViewMath::truncInt(f * main->screenToMapLength(mainCanvas->height)));
                } else {
                    // The scale was fine and the areas merely lay apart: the overview keeps its
                    // size and is just centred anew.
                    moved->zoomToSize(over->screenToMapLength(canvas->width), over->screenToMapLength(canvas->height));
                }
                canvas->setMapView(moved, animator, nullptr);
            }
        }
    }
    delete main;
    delete over;
    repaint();
}

void MapOverview::projectMainCorners(MapTransform* mainTo, MapTransform* overview, int* xs, int* ys)
{
    const int w = mainCanvas ? mainCanvas->width.load() : 0, h = mainCanvas ? mainCanvas->height.load() : 0;
    // The corners go clockwise from the top left through map coordinates into overview pixels, so
    // a turned view gives a turned quadrilateral. The fifth point repeats the first to close the
    // line.
    const int cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
    for (int i = 0; i < 4; i++) {
        int mx = 0, my = 0;
        mainTo->screenToMap(cx[i], cy[i], mx, my);
        overview->mapToScreen(mx, my, 0, xs[i], ys[i]);
    }
    xs[4] = xs[0];
    ys[4] = ys[0];
}

// The caller must hold the lock, since this reads both view copies and writes the shared corners.
void MapOverview::computeCorners()
{
    if (!mainView || !overviewView)
        return;
    projectMainCorners(mainView, overviewView, cornersX, cornersY);
    // In a delayed drag dragEnd holds the point pressed and dragStart follows the pen, so the
    // outline is shifted by the pen's travel. A press at pixel (40, 30) with the pen now at (55,
    // 20) moves every corner by +15 and -10.
    if (feedbackMode == MODE_DELAYED && draggingFootprint && captureState != 0) {
        int sx = 0, sy = 0, ex = 0, ey = 0;
        overviewView->mapToScreen(dragEnd.x, dragEnd.y, 0, sx, sy);
        overviewView->mapToScreen(dragStart.x, dragStart.y, 0, ex, ey);
        for (int i = 0; i < 5; i++) {
            cornersX[i] += ex - sx;
            cornersY[i] += ey - sy;
        }
    }
}

int MapOverview::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD, MWORD, MWORD, MWORD w6)
{
    // Followed as a view in the BEFORE_DRAW branch alone; the other events are handled without it.
    MapTransform* view = reinterpret_cast<MapTransform*>(w2);
    VLKPMap* shown = map;
    if (shown && source == static_cast<ListenerSupport*>(shown)) {
        // Told on the session's thread: the trigger step acts on it only while the overview shows its map.
        if (w1 == LAYER_UPDATED)
            needData = true;
        return 0;
    }
    const bool fromMain = mainCanvas && source == static_cast<ListenerSupport*>(mainCanvas);
    const bool fromOwn = canvas && source == static_cast<ListenerSupport*>(canvas);
    if (!fromMain && !fromOwn)
        return 0;
    if (w1 == BEFORE_DRAW && view) {
        lock.lock();
        // The sender's view is cloned, and the corners are recomputed under the same lock, so the
        // painter does not see new views with old corners.
        MapTransform*& copy = fromMain ? mainView : overviewView;
        delete copy;
        copy = view->clone();
        computeCorners();
        lock.unlock();
        return 0;
    }
    // Of its own canvas the widget needs nothing but the view copy above.
    if (!fromMain)
        return 0;
    switch (w1) {
    case DRAWN:
        // A quick frame (w6) does not move the overview.
        if (w6 == 0)
            syncPending = true;
        lock.lock();
        // Quick frames start the watch too, so onTrigger still makes its forced sync after them.
        // The dragged rectangle is dropped because the main map has now been drawn.
        syncWatch.start();
        showDragRect = false;
        lock.unlock();
        break;
    case MAP_ADDED:
    case SHUT_DOWN:
        // Told by the thread that adds or takes the maps, before a closed map is freed: the overview lets go of
        // it at once.
        initCanvas(false);
        break;
    case FROZEN:
        // While this is set, syncView returns early unless it is forced.
        mainSuspended = true;
        break;
    case UNFROZEN:
        mainSuspended = false;
        break;
    default:
        break;
    }
    return 0;
}

void MapOverview::onTrigger()
{
    // The main canvas is the maplet's for the panel's whole life; the render threads compare against it.
    if (!mainCanvas || !canvas || !maplet || maplet->canvas != mainCanvas)
        return;
    const bool hasMap = canvas->getMapEntry(0) != nullptr;
    // The map is built once the widget is visible and the main canvas has a map, and taken down
    // when the widget is hidden.
    if ((isVisible() && !hasMap && mainCanvas->getMapEntry(0)) || (!isVisible() && hasMap)) {
        initCanvas(isVisible());
        repaint();
    }
    lock.lock();
    const bool markers = markerPoints.size() > 0;
    lock.unlock();
    // The count runs just while there are markers. With blinkSpeed 500 it restarts at 5 and the
    // test passes when it has reached -1, so the markers switch at every seventh trigger.
    if (markers && blinkCountdown-- < 0) {
        blinkCountdown = blinkSpeed / 100;
        blinkOn = !blinkOn;
        repaint();
    }
    // Reading and clearing in one step keeps a draw that ends meanwhile: it raises the flag again
    // for the next trigger.
    if (syncPending.exchange(false))
        syncView(false);
    lock.lock();
    // More than 500 after the watch was started the overview is synced even if the main map is
    // frozen. Resetting the watch keeps that from recurring at each trigger.
    const bool quiet = syncWatch.elapsed() > 500;
    if (quiet)
        syncWatch.reset();
    // Released before the call, because syncView takes the same lock.
    lock.unlock();
    if (quiet)
        syncView(true);
    // The flag is cleared first, so an update that arrives while there is no entry is dropped
    // rather than kept.
    if (needData.exchange(false) && entry && entry->controller &&
        entry->controller->instanceof(OID_MAPDATACONTROLLER)) {
        if (MapTransform* v = canvas->getMapView()) {
            static_cast<MapDataController*>(entry->controller)->scheduleRequests(v, false, nullptr);
            // The view from getMapView is deleted here, unlike those passed on to setMapView.
            delete v;
        }
    }
}

void MapOverview::drawOutline(Graphics& g, const int* xs, const int* ys)
{
    g.setStroke(1, nullptr, 1);
    g.setColor(shadowColour);
    for (int i = 0; i < 4; i++) {
        // The shadow lies one pixel below a mostly horizontal edge and one pixel right of a steep
        // one. The edge (10, 10)-(60, 12) gets its shadow at (10, 11)-(60, 13), and the footprint
        // line is then drawn over it.
        const bool across = std::abs(xs[i + 1] - xs[i]) >= std::abs(ys[i + 1] - ys[i]);
        const int dx = across ? 0 : 1, dy = across ? 1 : 0;
        g.drawLine(xs[i] + dx, ys[i] + dy, xs[i + 1] + dx, ys[i + 1] + dy);
    }
    g.setColor(footprintColour);
    g.drawPolyline(xs, ys, 5);
}

// Runs with the lock held by update, which covers the marker lists and the overview view.
void MapOverview::drawMarkers(Graphics& g)
{
    if (!blinkOn || !overviewView)
        return;
    int lastX = 0, lastY = 0;
    bool drawn = false;
    // Goes from the newest marker to the oldest, so that of two that nearly coincide the newer one
    // is shown.
    for (int i = markerPoints.size() - 1; i >= 0; i--) {
        Point* p = static_cast<Point*>(markerPoints.elementAt(i));
        Rectangle* region = getSkinRect(*static_cast<String*>(markerRegions.elementAt(i)));
        if (!region)
            continue;
        int sx = 0, sy = 0;
        overviewView->mapToScreen(p->x, p->y, 0, sx, sy);
        // Markers closer than their own size to the one drawn before show as that one.
        if (drawn && std::abs(sx - lastX) < region->width && std::abs(sy - lastY) < region->height)
            continue;
        drawSurface(*region, g, sx - region->width / 2, sy - region->height / 2, region->width, region->height);
        lastX = sx;
        lastY = sy;
        drawn = true;
    }
}

void MapOverview::update(Graphics& g, bool force)
{
    MapletComponent::update(g, force);
    if (!mainCanvas || !canvas || !isVisible())
        return;
    if (bridge)
        bridge->completePending(this, canvasRect);
    Rectangle clip;
    // The clip is remembered here and set again at the end, after the translation has been undone,
    // so that later drawing is not confined to the canvas area.
    g.getClipBounds(clip);
    g.translate(canvasRect.x, canvasRect.y);
    g.clipRect(0, 0, canvasRect.width, canvasRect.height);
    canvas->paint(&g);
    lock.lock();
    drawMarkers(g);
    if (showDragRect && mainView && overviewView) {
        MapTransform* fitted = mainView->clone();
        // Previews what releasing the pen will do: the same fitBounds on a copy of the main view.
        // The outline therefore has the main canvas's proportions and not those of the dragged
        // rectangle.
        fitted->fitBounds(dragStart.x, dragStart.y, dragEnd.x, dragEnd.y, 0);
        int xs[5], ys[5];
        projectMainCorners(fitted, overviewView, xs, ys);
        delete fitted;
        drawOutline(g, xs, ys);
    }
    if (mainView && overviewView)
        drawOutline(g, cornersX, cornersY);
    lock.unlock();
    g.translate(-canvasRect.x, -canvasRect.y);
    g.resetClip();
    g.clipRect(clip);
}

void MapOverview::animate(SkinRP* caller)
{
    // Else the overview would keep the pointer and, still dragging, never follow the main map again.
    if (!reachable())
        dropPress();
    MapletComponent::animate(caller);
}

// Abandons a drag without a further move of the main map; moves already made in immediate mode
// stay. A press that has not become a drag leaves captureState at 0 and needs nothing.
void MapOverview::dropPress()
{
    if (captureState == 0)
        return;
    captureState = 0;
    if (autoMode)
        autoMode->stop(this);
    lock.lock();
    showDragRect = false;
    draggingFootprint = false;
    scrollAngle = NO_SCROLL;
    lock.unlock();
    // The drag froze the main canvas and its release will not be handled as one any more, so the
    // freeze is ended here.
    if (mainFrozen && mainCanvas)
        mainCanvas->freeze(false, 900, 0);
    mainFrozen = false;
}

void MapOverview::setCursor(int type)
{
    if (skinRP && skinRP->frame)
        skinRP->frame->setCursorType(type);
}

int MapOverview::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // Pointer events of the SHOW and ZOOM buttons belong to the panel and are passed on before any
    // pen handling.
    if (id >= 500 && id < 600 && source && source != this && source->name &&
        (source->name->startsWith(u"SHOW") || source->name->startsWith(u"ZOOM")) && panel)
        return panel->handleSkinEvent(id, source, x, y, flag, arg, event);
    if (id == ADD_MARKER) {
        Point* at = dynamic_cast<Point*>(arg);
        String* suffix = event ? dynamic_cast<String*>(event->arg) : nullptr;
        if (at) {
            lock.lock();
            // The two lists run in step: index i holds a point and the name of its skin region,
            // MARKER plus the suffix from the event. The point is stored as given, so it has to
            // outlive its place in the list.
            markerPoints.addElement(at);
            markerRegions.addElement(new String(String(u"MARKER") + (suffix ? *suffix : String())));
            lock.unlock();
            repaint();
        }
        return 1;
    }
    if (id == REMOVE_MARKERS) {
        lock.lock();
        const bool had = markerPoints.size() > 0;
        markerPoints.removeAllElements(false);
        markerRegions.removeAllElements(true);
        // Markers added later start in their visible phase.
        blinkOn = true;
        lock.unlock();
        if (had)
            repaint();
        return 1;
    }
    if (id < 500 || id > 599 || source != this)
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    const int px = x - canvasRect.x, py = y - canvasRect.y;
    const bool outside = px < 0 || py < 0 || px >= canvasRect.width || py >= canvasRect.height;
    // Once a drag is under way, events outside the canvas area still reach handlePen, so the drag
    // can go on and be ended there.
    if ((outside && captureState == 0) || !mainCanvas) {
        setCursor(CURSOR_DEFAULT);
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    return handlePen(id, px, py, event);
}

int MapOverview::handlePen(int id, int x, int y, Event* event)
{
    // Pen handling works on one snapshot of view and corners, since a render thread may replace
    // both at any moment.
    lock.lock();
    MapTransform* over = overviewView ? overviewView->clone() : nullptr;
    int xs[5], ys[5];
    for (int i = 0; i < 5; i++) {
        xs[i] = cornersX[i];
        ys[i] = cornersY[i];
    }
    lock.unlock();
    // Until the overview has been drawn once there is no view to convert pen positions with.
    if (!over)
        return 0;
    int mx = 0, my = 0;
    over->screenToMap(x, y, mx, my);
    const int modifiers = event ? event->modifiers : 0;
    const bool inFoot = insideRing(xs, ys, 4, x, y);
    // With Ctrl or Meta held, a press inside the footprint counts as outside, so a rectangle can
    // be dragged or the map centred there too.
    const bool footprint = inFoot && !(modifiers & (Event::CTRL_MASK | Event::META_MASK));
    int result = 0;
    switch (id) {
    case Event::MOUSE_DOWN:
        lock.lock();
        dragStart = Point(mx, my);
        // Delayed mode needs the pressed point here as its fixed reference; a rectangle drag sets
        // dragEnd with its first step.
        dragEnd = feedbackMode == MODE_DELAYED ? Point(mx, my) : dragEnd;
        draggingFootprint = footprint;
        lock.unlock();
        lastPen = Point(mx, my);
        result = 1;
        break;
    case Event::MOUSE_DRAG:
        // This is what tells a drag from a tap: MOUSE_UP finds 0 if no drag step came between.
        captureState = 2;
        if (!draggingFootprint) {
            lock.lock();
            dragEnd = Point(mx, my);
            showDragRect = true;
            lock.unlock();
        } else if (feedbackMode == MODE_IMMEDIATE) {
            // The first step just freezes the main canvas; later ones shift its centre by the
            // pen's travel since the step before. With the centre at 5000 and the pen going from
            // 300 to 340, it becomes 5040.
            if (!mainFrozen) {
                mainCanvas->freeze(true, 900, 2);
                mainFrozen = true;
            } else if (MapTransform* v = mainCanvas->getMapView()) {
                // Far beyond the overview on a large raster the move lies beyond the int range: it stops at its end.
                v->setCenter(Math::clampToInt((int64_t)v->centerX - lastPen.x + mx),
                             Math::clampToInt((int64_t)v->centerY - lastPen.y + my));
                mainCanvas->setMapView(v, maplet->animator, nullptr);
            }
            lastPen = Point(mx, my);
        } else {
            lock.lock();
            dragStart = Point(mx, my);
            computeCorners();
            int fx[5], fy[5];
            for (int i = 0; i < 5; i++) {
                fx[i] = cornersX[i];
                fy[i] = cornersY[i];
            }
            lock.unlock();
            bool atEdge = false;
            // Within two pixels of a side counts as the edge: on a canvas 100 wide, below 2 or
            // above 98.
            for (int i = 0; i < 5; i++)
                atEdge = atEdge || fx[i] < 2 || fx[i] > canvasRect.width - 2 || fy[i] < 2 ||
                         fy[i] > canvasRect.height - 2;
            if (atEdge) {
                // The footprint's centre from the overview canvas's focus point, up counted upwards.
                const double right = (fx[0] + fx[1]) / 2.0 - canvas->focusX;
                const double up = canvas->focusY - (fy[0] + fy[2]) / 2.0;
                // The quarter turn makes down 0, right pi/2 and up pi. Left comes out as 3*pi/2
                // and is wrapped to -pi/2, which keeps the angle from exceeding pi.
                scrollAngle = std::atan2(up, right) + PI_F / 2;
                if (scrollAngle > PI_F)
                    scrollAngle -= 2 * PI_F;
                autoMode->startMove(this, scrollAngle, 0.5, 0, 0);
            } else {
                scrollAngle = NO_SCROLL;
                autoMode->stop(this);
            }
        }
        repaint();
        result = 1;
        break;
    case Event::MOUSE_UP:
        if (captureState == 0) {
            // A tap beside the footprint centres the main map there, and the hand appears because
            // the footprint will follow to the pen. A tap on the footprint changes nothing.
            if (!draggingFootprint) {
                if (MapTransform* v = mainCanvas->getMapView()) {
                    v->setCenter(mx, my);
                    mainCanvas->setMapView(v, maplet->animator, nullptr);
                }
                setCursor(CURSOR_HAND);
            }
        } else {
            captureState = 0;
            if (!draggingFootprint) {
                lock.lock();
                Point a = dragStart, b = dragEnd;
                showDragRect = false;
                lock.unlock();
                if (MapTransform* v = mainCanvas->getMapView()) {
                    v->fitBounds(a.x, a.y, b.x, b.y, 0);
                    mainCanvas->setMapView(v, maplet->animator, nullptr);
                }
            } else if (feedbackMode == MODE_IMMEDIATE) {
                // The main map already stands where the drag took it; just the freeze has to end.
                if (mainFrozen)
                    mainCanvas->freeze(false, 900, 0);
                mainFrozen = false;
            } else {
                autoMode->stop(this);
                lock.lock();
                // The drag has shifted the corners, so the middle of the outline, taken back to
                // map units, is the new centre. Corners at x 40 and 80 give 60.
                int cx = (cornersX[0] + cornersX[1]) / 2, cy = (cornersY[0] + cornersY[2]) / 2;
                draggingFootprint = false;
                scrollAngle = NO_SCROLL;
                lock.unlock();
                int tx = 0, ty = 0;
                over->screenToMap(cx, cy, tx, ty);
                if (MapTransform* v = mainCanvas->getMapView()) {
                    v->setCenter(tx, ty);
                    mainCanvas->setMapView(v, maplet->animator, nullptr);
                }
            }
            lock.lock();
            draggingFootprint = false;
            lock.unlock();
            repaint();
        }
        result = 1;
        break;
    case Event::MOUSE_MOVE:
        // The modifiers are ignored here: the hand shows over the footprint even with Ctrl held.
        setCursor(inFoot ? CURSOR_HAND : CURSOR_ARROW);
        break;
    case Event::MOUSE_EXIT:
        setCursor(CURSOR_DEFAULT);
        break;
    default:
        break;
    }
    // No case returns early, so the clone is freed on every path through the switch.
    delete over;
    return result;
}
