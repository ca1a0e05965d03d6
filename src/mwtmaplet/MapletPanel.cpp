// The map panel widget: map canvas, maplet, opening of maps, panning, tooltips, activity indicator and marker.
#include "mwtmaplet/MapletPanel.h"

#include <cmath>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PMIOThread.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/VLKPMap.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapDataController.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/MultiPainter.h"
#include "maplet/PMapDataController.h"
#include "maplet/SessionHolder.h"
#include "maplet/ViewAnimator3D.h"
#include "mawt/Color.h"
#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mbase/Assert.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/Properties.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/M3DControl.h"
#include "mwtmaplet/MapMarker.h"
#include "mwtmaplet/MapOverview.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletPersistance.h"
#include "mwtmaplet/RepaintBridge.h"
#include "mwtmaplet/RotationSlider.h"
#include "mwtmaplet/Scalebar.h"
#include "mwtmaplet/ZoomSlider.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int KEY_UP = 1004;
constexpr int KEY_DOWN = 1005;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;
constexpr int KEY_PLUS = 43;
constexpr int KEY_MINUS = 45;
constexpr int KEY_ACTION = 167;
constexpr int TOOLTIP_QUERY = 555;
constexpr int MARKER_ADD = 900;
constexpr int MARKER_REMOVE_ALL = 902;
constexpr int CAPTURE_ALL = 2;
constexpr int NO_FOCUS = 0x7FFFFFFF;
// The longest the panel waits for the render thread to end when it goes (the maplet waits as long).
constexpr int CANVAS_STOP_MS = 5000;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// The application parameter key read as a decimal number, defaultText when it is not set.
int decimalParameter(AppContext* application, const char16_t* key, const char16_t* defaultText)
{
    String fallback(defaultText);
    const String* text = application ? application->getParameter(String(key), &fallback) : &fallback;
    return Integer::parseInt(*text);
}

String parameter(AppContext* application, const char16_t* key, const String& defaultValue)
{
    const String* text = application ? application->getParameter(String(key), &defaultValue) : &defaultValue;
    return *text;
}

}  // namespace

MapletPanel::MapletPanel() = default;

void MapletPanel::leaveTrigger()
{
    Trigger* trigger = application ? application->getTrigger() : nullptr;
    if (!trigger)
        return;
    if (MWTComponent* overview = findCreatedChild(String(u"OV"), false))
        if (TriggerClient* client = dynamic_cast<TriggerClient*>(overview))
            trigger->registerClient(client, false);
    trigger->registerClient(static_cast<UITriggerClient*>(this), false);
}

void MapletPanel::leaveThreads()
{
    leaveTrigger();
    if (!sessionHolder)
        return;
    // Also a session being closed, which still reports during its stop; a report in progress takes no lock.
    sessionHolder->leave(static_cast<Listener*>(this));
}

MapletPanel::~MapletPanel()
{
    leaveTrigger();
    if (skinRP && application)
        application->registerFactory(this, false);
    delete dragStartView;
    dragStartView = nullptr;
    // The protocol may still hold the open map (an opening or a close not yet answered): the panel's own session
    // ends first; on a session of the application's the map is closed, and kept when the service does not confirm.
    if (ownsSessionHolder)
        sessionHolder->close();
    else if (maplet && maplet->map)
        closeMap(nullptr);
    // The canvas's entries reach the store thread through their data controllers: they go before the thread does.
    if (storeThread && maplet)
        detachMapEntries();
    if (!stopStoreThread() && maplet) {
        // The store thread may still work on the map: it is left alone rather than freed under the thread.
        maplet->lock.lock();
        maplet->map = nullptr;
        maplet->lock.unlock();
    }
    // The render thread ends before the widgets go: map widgets that it tells about drawn views repaint
    // themselves from it. The map widgets then leave the canvas and its listeners while both still exist.
    bool canvasStopped = true;
    if (maplet && maplet->canvas) {
        maplet->canvas->requestStop();
        canvasStopped = maplet->canvas->join(CANVAS_STOP_MS);
    }
    while (createdChildren.size() > 0)
        deleteChild(static_cast<MWTComponent*>(createdChildren.lastElement()));
    delete maplet;
    maplet = nullptr;
    if (canvasStopped && !canvasStuck)
        delete pointBuffer;
    pointBuffer = nullptr;
    // Map entries kept for a render thread that did not let go keep their data controllers, which still reach the
    // holder (a data limiter's trigger goes on ticking): the holder, closed, stays with them.
    if (ownsSessionHolder && canvasStopped && !canvasStuck)
        delete sessionHolder;
    sessionHolder = nullptr;
}

bool MapletPanel::instanceof(int classId) const
{
    return classId == OID_MAPLETPANEL || MapletComponent::instanceof(classId) || classId == OID_MAPOBJECTPAINTER;
}

// Skin set-up.

void MapletPanel::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    if (!sessionHolder) {
        sessionHolder = new SessionHolder;
        ownsSessionHolder = true;
    }
    SkinRP* rp = parentWidget ? parentWidget->skinRP : skinRP;
    application = rp ? rp->appContext : nullptr;
    panel = this;
    if (application)
        application->registerFactory(this, true);
    if (rp) {
        String folder(u"skins\\");
        folder.append(parameter(application, u"skin", String())).append(u'\\');
        rp->skinFolder = folder;
    }
    Trigger* trigger = application ? application->getTrigger() : nullptr;
    MapCanvas* canvas = new MapCanvas(trigger);
    bridge = new RepaintBridge(rp);
    canvas->repaintListener = bridge;
    canvas->start();
    overlay.painter = this;
    const int topLevel = 0;
    canvas->addObject(&overlay, &topLevel, 1);
    maplet = new Maplet(canvas, rp, &canvasRect, application);

    MapletComponent::initSkin(parentWidget, skinName);

    if (Color* background = getSkinColor(keyPrefix + u"CANVASBGCOL")) {
        canvas->lock.lock();
        canvas->background = *background;
        canvas->lock.unlock();
    }
    ViewAnimator3D* animator = new ViewAnimator3D;
    int time = getSkinInt(keyPrefix + u"ANIMATION_TIME");
    if (time != NO_INT)
        animator->duration = time;
    time = getSkinInt(keyPrefix + u"ANIMATION_TIME_ZOOM");
    if (time != NO_INT)
        animator->zoomDuration = time;
    if (String* turn = getSkinString(keyPrefix + u"ANIMATION_ROTATE_JUMP_TO_FLIGHT_DIRECTION"))
        if (turn->equalsIgnoreCase(u"false"))
            animator->turnToFlight = false;
    maplet->animator = animator;
    maplet->autoMode = new AutoModeController3D(canvas);
    activityIndicator = findCreatedChild(String(u"TPIO"), false);
    const int delay = getSkinInt(keyPrefix + u"TTDELAY");
    tooltipDelay = delay != NO_INT ? delay : 600;
    const int mapDelay = getSkinInt(keyPrefix + u"TTDELAY_MAP");
    tooltipDelayMap = mapDelay != NO_INT ? mapDelay : 200;
    int stopMode = 0;
    const char16_t* stopKeys[] = {u"TTSTOPAFTERCO", u"TTSTOPAFTERFIRSTOBJECT"};
    for (int i = 0; i < 2; ++i) {
        const String* skinValue = getSkinString(keyPrefix + stopKeys[i]);
        const String* value = application ? application->getParameter(String(stopKeys[i]), skinValue) : skinValue;
        if (value)
            stopMode = i + 1;
    }
    maplet->tooltipStopMode = stopMode;
    leftButtonShowsInfo = getSkinString(keyPrefix + u"LEFTBUTTON_SHOWS_INFO") != nullptr;
    leftButtonPans = getSkinString(keyPrefix + u"LEFTBUTTON_PANS") != nullptr;
    const String* metric = getSkinString(keyPrefix + u"METRIC_DISPLAY");
    maplet->setMetricDisplay(!metric || metric->equalsIgnoreCase(u"y"));

    flags |= FOCUSABLE;
    if (trigger)
        trigger->registerClient(static_cast<UITriggerClient*>(this), true);
}

void MapletPanel::setBounds(int x, int y, int w, int h)
{
    MWTComponent::setBounds(x, y, w, h);
    if (w < 1 || h < 1)
        return;
    Rectangle none;
    Rectangle* insets = getSkinRect(keyPrefix + u"CANVAS");
    if (!insets)
        insets = &none;
    canvasRect.setBounds(insets->x, insets->y, bounds.width - insets->width - insets->x,
                         bounds.height - insets->height - insets->y);
    if (maplet && maplet->canvas)
        maplet->canvas->setSize(canvasRect.width, canvasRect.height, NO_FOCUS, NO_FOCUS);
}

void MapletPanel::update(Graphics& g, bool force)
{
    if (bridge)
        bridge->completePending(this, canvasRect);
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (canvas && (flags & (VISIBLE | SLIDING))) {
        Rectangle clip;
        g.getClipBounds(clip);
        g.translate(canvasRect.x, canvasRect.y);
        g.clipRect(0, 0, canvasRect.width, canvasRect.height);
        if (!canvas->paint(&g) && background && skinRP) {
            g.setColor(*background);
            g.fillRect(0, 0, skinRP->width, skinRP->height);
        }
        g.translate(-canvasRect.x, -canvasRect.y);
        g.resetClip();
        g.clipRect(clip);
    }
    MWTComponent::update(g, force);
}

// Opening and closing maps.

bool MapletPanel::isSafeMapName(const String& name)
{
    if (name.length() == 0 || name.charAt(0) == u'.')
        return false;
    for (int i = 0; i < name.length(); ++i) {
        const MCHAR c = name.charAt(i);
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}

Request* MapletPanel::openMap(const String& name, Request* request, int mode)
{
    if (!request)
        request = new Request();
    sessionHolder->lock.lock();
    MCLIENT::MSession* client = sessionHolder->getClient();
    if (!client && mode != MODE_OFFLINE) {
        logError(String(u"MapletPanel::openMap(): No MCLIENT::MSession"));
        request->setProcessed(-1, nullptr);
        sessionHolder->lock.unlock();
        return request;
    }
    if (mode == MODE_LIVE) {
        maplet->lock.lock();
        if (!maplet->map)
            maplet->map = VLKPMap::create();
        VLKPMap* map = maplet->map;
        maplet->lock.unlock();
        Request* slot = request;
        client->openMap(name, slot, map, 0, nullptr, 5);
        sessionHolder->lock.unlock();
        return request;
    }
    // The name becomes a path in the user folder: only plain file names are taken.
    if (!isSafeMapName(name)) {
        logError(String(u"MapletPanel::openMap(): map name not allowed: ") + name);
        request->setProcessed(-1, nullptr);
        sessionHolder->lock.unlock();
        return request;
    }
    if (maplet->map) {
        // The canvas may still draw the open map: it is closed first (closeMap), never replaced here.
        logError(String(u"MapletPanel::openMap(): a map is already open"));
        request->setProcessed(-1, nullptr);
        sessionHolder->lock.unlock();
        return request;
    }
    String path;
    System::getUserDirectory(path);
    path.append(name);
    PersistentPMap* map = PersistentPMap::create();
    if (!map->openStore(path)) {
        delete map;
        map = nullptr;
        if (mode == MODE_STORED) {
            map = PersistentPMap::create();
            if (!map->createStore(path)) {
                delete map;
                map = nullptr;
            }
        }
    }
    if (!map) {
        request->setProcessed(-1, nullptr);
        sessionHolder->lock.unlock();
        return request;
    }
    maplet->lock.lock();
    maplet->map = map;
    maplet->lock.unlock();
    if (mode == MODE_OFFLINE) {
        request->setProcessed(0, map);
    } else {
        const int persistence = decimalParameter(application, u"persistenceDuration", u"2592000");
        const int undoLogSize = decimalParameter(application, u"undoLogSize", u"5");
        Request* slot = request;
        client->openMap(name, slot, map, persistence, nullptr, undoLogSize);
    }
    sessionHolder->lock.unlock();
    return request;
}

bool MapletPanel::openPainter(const String* propertiesPath, const String* symbolPath)
{
    return createPainter(propertiesPath, symbolPath) && attachPainter();
}

String MapletPanel::mapPrefix(const String& mapName)
{
    const int at = mapName.indexOf(u'_');
    if (at > 0)
        return mapName.substring(0, at);
    logError(String(u"MapletPanel::createPainter(): map name without prefix: ") + mapName);
    return String();
}

bool MapletPanel::createPainter(const String* propertiesPath, const String* symbolPath)
{
    if (maplet->painter) {
        logError(String(u"painter should not be created twice!"));
        return true;
    }
    VLKPMap* map = maplet->map;
    if (!map || !map->infoRead) {
        logError(String(u"Maplet::openMap for ") + (map ? map->name : String()) + u" failed");
        return false;
    }
    const String prefix = mapPrefix(map->name);
    if (prefix.length() == 0)
        return false;
    const String folder = parameter(application, u"res", String(u"res"));
    String properties;
    if (propertiesPath) {
        properties = *propertiesPath;
    } else {
        properties = folder;
        properties.append(u'\\').append(parameter(application, u"pprop", prefix));
    }
    String symbols;
    if (symbolPath) {
        symbols = *symbolPath;
    } else {
        symbols = folder;
        symbols.append(u'\\').append(parameter(application, u"psym", String(u"sym") + prefix));
    }
    Properties* table = application ? application->loadProperties(properties, paintRulesInLanguage(), false) : nullptr;
    if (!table) {
        logError(String(u"MapletPanel::openMap loading painter properties failed: ") + properties);
        return false;
    }
    if (String* version = table->getProperty(String(u"Version"))) {
        const int fileVersion = Integer::parseInt(*version);
        // The service's number may lie beyond the integers: it is truncated as a real number, not converted.
        const double mapVersion = map->headerValue;
        if (!std::isfinite(mapVersion) || std::trunc(mapVersion) != static_cast<double>(fileVersion)) {
            String text(u"MapletPanel::openMap properties have wrong version: ");
            text.append(*version).append(u" vs. ").append(map->headerValue);
            logError(text);
            application->releaseProperties(table);
            return false;
        }
    }
    MultiPainter* painter = newPainter(table, symbols);
    painter->hideLayerNames = getSkinString(keyPrefix + u"TTDONTSHOWLAYERNAMES") != nullptr;
    maplet->lock.lock();
    maplet->painter = painter;
    maplet->lock.unlock();
    // The painter keeps its own copies; the table may be one the application caches.
    application->releaseProperties(table);
    return true;
}

MultiPainter* MapletPanel::newPainter(Properties* table, const String& symbolPath)
{
    return new MultiPainter(maplet, table, symbolPath, pointBuffer);
}

bool MapletPanel::attachPainter()
{
    MASSERT_MSG(maplet->painter, "panelTools->painter");
    MASSERT_MSG(maplet->painter->instanceof(OID_MULTIPAINTER), "panelTools->painter->instanceof(OID_MULTIPAINTER)");
    MapCanvas* canvas = maplet->canvas;
    if (canvas->getMapEntry(0)) {
        logError(String(u"canvas already has a map!"));
        return true;
    }
    VLKPMap* map = maplet->map;
    Object* controller;
    if (map->instanceof(PersistentPMap::OID_PERSISTENTPMAP)) {
        if (!storeThread)
            storeThread = new PMIOThread();
        controller = new PMapDataController(sessionHolder, storeThread, 1048576, 524288, 0, 5242880, 2621440, 524288);
    } else {
        controller = new MapDataController(sessionHolder, 1048576, 524288, 0);
    }
    MultiPainter* painter = static_cast<MultiPainter*>(maplet->painter);
    canvas->addMap(new MapletMapPainter(map, painter, controller, nullptr, painter));
    return true;
}

bool MapletPanel::stopStoreThread()
{
    if (!storeThread)
        return true;
    if (canvasStuck)
        return false;
    if (!storeThread->stop(closeWaitMs)) {
        logError(String(u"MapletPanel: store thread did not stop"));
        return false;
    }
    delete storeThread;
    storeThread = nullptr;
    return true;
}

void MapletPanel::closeMap(Request* request)
{
    if (!maplet || !maplet->map) {
        // Nothing to close: the caller's request ends as a close that was not sent.
        if (request)
            request->setProcessed(-1, nullptr);
        return;
    }
    VLKPMap* map = maplet->map;
    Request* closing = nullptr;
    sessionHolder->lock.lock();
    if (MCLIENT::MSession* client = sessionHolder->getClient()) {
        closing = request ? request : new Request();
        if (request)
            closing->addRef();
        Request* slot = closing;
        client->closeMap(map, slot);
    }
    sessionHolder->lock.unlock();
    detachMapEntries();
    releaseMap(map, closing);
    if (closing) {
        closing->release();
        return;
    }
    // Without a session no protocol completes the caller's request: it ends here, as a close that was not sent.
    if (request)
        request->setProcessed(-1, nullptr);
}

void MapletPanel::detachMapEntries()
{
    MapCanvas* canvas = maplet->canvas;
    // The canvas forgets its entries when it shuts down: they are collected first and freed afterwards (they own
    // their cursors and data controllers, not the map or the painter).
    std::vector<MapPainterBase*> entries;
    canvas->lock.lock();
    for (int i = 0; i < canvas->mapEntries.size(); ++i)
        entries.push_back(canvas->mapEntries[i]);
    canvas->lock.unlock();
    if (!canvas->shutdown()) {
        logError(String(u"MapletPanel: the canvas does not let go of its maps, they are kept"));
        canvasStuck = true;
        return;
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        delete *it;
    // A view measures with the map it was made for, which the close may free: the canvas gets one without a map
    // (and so without a scale), which it replaces by a view of the next map added.
    canvas->setMapView(new MapTransform(canvas), nullptr, nullptr);
}

void MapletPanel::releaseMap(VLKPMap* map, Request* closing)
{
    // The protocol keeps an open map until the service confirmed the close, and the store thread may still load
    // or commit it: the map is freed only when neither can reach it any more.
    bool free = true;
    if (closing && !closing->waitProcessed(closeWaitMs)) {
        logError(String(u"MapletPanel::closeMap(): no answer to the close, the map is kept"));
        free = false;
    } else if (closing && closing->status != 0) {
        // Only a confirmed close takes the map out of the protocol's open maps.
        String text(u"MapletPanel::closeMap(): the close was refused (");
        text.append(closing->status).append(u"), the map is kept");
        logError(text);
        free = false;
    }
    if (map->instanceof(PersistentPMap::OID_PERSISTENTPMAP) && !stopStoreThread())
        free = false;
    // A stuck render thread may still paint with the painter and read the map.
    if (canvasStuck)
        free = false;
    maplet->lock.lock();
    if (!canvasStuck)
        delete maplet->painter;
    else if (maplet->painter && maplet->painter->instanceof(OID_MULTIPAINTER))
        static_cast<MultiPainter*>(maplet->painter)->detachMaplet();
    maplet->painter = nullptr;
    // The copy of the last drawn view belongs to the closed map as well; the next map's first draw gives a new one.
    delete maplet->view;
    maplet->view = nullptr;
    if (free)
        delete map;
    maplet->map = nullptr;
    maplet->lock.unlock();
}

void MapletPanel::hook() {}

void MapletPanel::setPressFeedback(bool flag)
{
    if (skinRP && skinRP->frame)
        pressFlag = flag;
}

// Events.

void MapletPanel::centreOn(const Point& point)
{
    MapTransform* view = getMapView();
    if (!view)
        return;
    view->setCenter(point.x, point.y);
    setMapView(view);
}

int MapletPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (!canvas || !canvas->getMapEntry(0))
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    if (id >= 500 && id <= 599) {
        pointerX = x - canvasRect.x;
        pointerY = y - canvasRect.y;
        if (skinRP)
            skinRP->tooltipDelay = flag ? tooltipDelay : tooltipDelayMap;
    }
    maplet->lock.lock();
    const bool hasView = maplet->view != nullptr;
    maplet->lock.unlock();
    if (!hasView)
        return 0;
    if (!(penState != PEN_IDLE && (id == Event::MOUSE_UP || id == Event::MOUSE_DRAG))) {
        if (MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event) != 0)
            return 1;
        if (flag && surfaceMask != 0)
            return 1;
    }
    maplet->lock.lock();
    if (maplet->view) {
        int mx = 0, my = 0;
        maplet->view->screenToMap(pointerX, pointerY, mx, my);
        pointerPoint.setLocation(mx, my);
    }
    maplet->lock.unlock();
    const Point point = pointerPoint;
    const bool rightButton = !event || (event->modifiers & Event::META_MASK);
    panMode = leftButtonPans != rightButton;
    if (source != this)
        return 0;
    switch (id) {
    case Event::MOUSE_DOWN:
        // A drag whose release never came ends here: else the canvas would stay frozen after this press.
        if (penState == PEN_DRAGGING)
            endPress();
        ++presses;
        pressPixel.setLocation(pointerX, pointerY);
        requestFocus();
        if (maplet->selectObjects(event, point.x, point.y)) {
            penState = PEN_ON_OBJECT;
            captureState = CAPTURE_ALL;
            return 1;
        }
        pressPoint = point;
        penState = PEN_DOWN;
        captureState = CAPTURE_ALL;
        setPressFeedback(pressFlag);
        return 0;
    case Event::MOUSE_DRAG:
        if (penState == PEN_DOWN && maplet->selectObjects(event, point.x, point.y))
            return 1;
        if (penState == PEN_IDLE || penState == PEN_ON_OBJECT)
            return 0;
        if (penState == PEN_DOWN && !panMode) {
            setPressFeedback(pressFlag);
            return 0;
        }
        if (penState == PEN_DOWN) {
            penState = PEN_DRAGGING;
            captureState = CAPTURE_ALL;
            canvas->freeze(true, 900, 1);
            dragSteps = 0;
            maplet->lock.lock();
            delete dragStartView;
            dragStartView = maplet->view ? maplet->view->clone() : nullptr;
            maplet->lock.unlock();
            return 0;
        }
        if (penState == PEN_DRAGGING && dragStartView) {
            int mx = 0, my = 0;
            dragStartView->screenToMap(pointerX, pointerY, mx, my);
            MapTransform* moved = dragStartView->clone();
            // Far beyond the panel on a large raster the move lies beyond the int range: it stops at its end.
            moved->setCenter(Math::clampToInt((int64_t)dragStartView->centerX - mx + pressPoint.x),
                             Math::clampToInt((int64_t)dragStartView->centerY - my + pressPoint.y));
            setMapView(moved);
            ++dragSteps;
        }
        return 0;
    case Event::MOUSE_UP:
        return handlePenUp(point, event);
    case Event::MOUSE_MOVE:
        return maplet->selectObjects(event, point.x, point.y) ? 1 : 0;
    case TOOLTIP_QUERY: {
        if (!canvasRect.contains(x, y) || penState > 0 || !event)
            return 0;
        const String text = maplet->pickObjects(point.x, point.y);
        String* query = dynamic_cast<String*>(event->arg);
        if (text.equals(u"none")) {
            delete event->arg;
            event->arg = nullptr;
            return 1;
        }
        if (query)
            query->append(text);
        else
            event->arg = new String(text);
        return 1;
    }
    case Event::KEY_PRESSED:
        if (markerTakesKey(id, event))
            return 1;
        return handleKeyDown(event);
    case Event::KEY_RELEASED: {
        if (markerTakesKey(id, event) || maplet->selectObjects(event, point.x, point.y))
            return 1;
        const int key = event ? event->key : 0;
        bool stop = false;
        if (key == KEY_UP || key == KEY_DOWN) {
            keyPanY = 0;
            stop = keyPanX == 0;
        } else if (key == KEY_LEFT || key == KEY_RIGHT) {
            keyPanX = 0;
            stop = keyPanY == 0;
        } else if (key == KEY_ACTION || key == KEY_PLUS || key == KEY_MINUS) {
            stop = true;
        }
        if (stop && maplet->autoMode)
            maplet->autoMode->stop(this);
        if (keyPanX != 0 || keyPanY != 0)
            startKeyMove();
        return 0;
    }
    case Event::LOST_FOCUS:
        // The release of a held arrow or action key now goes to the new focus owner: the key's move or zoom, the
        // only motions the panel starts, ends here.
        keyPanX = keyPanY = 0;
        if (maplet->autoMode)
            maplet->autoMode->stop(this);
        return 0;
    default:
        return 0;
    }
}

int MapletPanel::handlePenUp(const Point& point, Event* event)
{
    const bool wasDown = penState != PEN_IDLE;
    const bool dragged = penState == PEN_DRAGGING;
    if (wasDown)
        endPress();
    // One or two small moves still count as a click.
    if (dragged && dragSteps > 2)
        return 1;
    if (maplet->selectObjects(event, point.x, point.y))
        return 1;
    const bool rightButton = !event || (event->modifiers & Event::META_MASK);
    const bool infoButton = leftButtonShowsInfo ? !rightButton : rightButton;
    if (infoButton) {
        if (maplet->selectionText.length() == 0)
            return 0;
        const String text = maplet->selectionText;
        setMarker(&text, point.x, point.y, -1);
        return 1;
    }
    if (wasDown && event && event->clickCount == 1)
        centreOn(point);
    return 0;
}

void MapletPanel::endPress()
{
    if (penState == PEN_DRAGGING && maplet && maplet->canvas)
        maplet->canvas->freeze(false, 900, 0);
    delete dragStartView;
    dragStartView = nullptr;
    captureState = 0;
    penState = PEN_IDLE;
    setPressFeedback(pressFlag);
}

void MapletPanel::animate(SkinRP* caller)
{
    // Else the canvas would stay frozen in a drag's quick drawing and the panel, back on show, keep the pointer.
    if (!reachable())
        dropPress();
    MapletComponent::animate(caller);
}

void MapletPanel::dropPress()
{
    if (captureState != 0)
        endPress();
}

void MapletPanel::startKeyMove()
{
    if (!maplet->autoMode)
        return;
    maplet->autoMode->startMove(this, std::atan2(static_cast<double>(keyPanX), static_cast<double>(keyPanY)), 0.8,
                                200, 0);
}

int MapletPanel::handleKeyDown(Event* event)
{
    if (maplet->selectObjects(event, pointerPoint.x, pointerPoint.y))
        return 1;
    if (!skinRP || skinRP->focusOwner != this)
        return 1;
    switch (event ? event->key : 0) {
    case KEY_UP:
        keyPanY = -1;
        break;
    case KEY_DOWN:
        keyPanY = 1;
        break;
    case KEY_LEFT:
        keyPanX = -1;
        break;
    case KEY_RIGHT:
        keyPanX = 1;
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (MapTransform* view = getMapView()) {
            view->zoomBy(event->key == KEY_PLUS ? 50 : 200);
            setMapView(view);
        }
        break;
    case KEY_ACTION:
        if (maplet->autoMode)
            maplet->autoMode->startZoom(this, AutoModeController::ZOOM_IN, 15.0, 300, 0);
        break;
    default:
        break;
    }
    if (keyPanX != 0 || keyPanY != 0)
        startKeyMove();
    return 1;
}

// Marker.

bool MapletPanel::markerTakesKey(int id, Event* event)
{
    MapMarker* marker = dynamic_cast<MapMarker*>(findCreatedChild(String(u"MAPMARKER"), false));
    return marker && event && marker->handleKey(id, event->key);
}

void MapletPanel::setMarker(const String* text, int x, int y, int distance)
{
    MWTComponent* marker = findCreatedChild(String(u"MAPMARKER"), false);
    if (text && text->length() > 0) {
        if (!marker) {
            logError(String(u"MapletPanel::setMarker: ERROR: MapMarker not specified in skin!"));
            return;
        }
        String suffix(*text);
        marker->handleSkinEvent(MARKER_ADD, nullptr, x, y, false, &suffix, nullptr);
    } else if (x < 0) {
        if (marker)
            marker->handleSkinEvent(MARKER_REMOVE_ALL, nullptr, 0, 0, false, nullptr, nullptr);
        return;
    }
    if (distance < 0) {
        repaint();
        return;
    }
    MapTransform* view = getMapView();
    if (!view)
        return;
    view->setCenter(x, y);
    view->zoomToDistance(distance);
    setMapView(view);
}

// The other faces.

void MapletPanel::paint(VLKObject*, int, MapTransform*, Graphics* graphics)
{
    if (!activityIndicator || !graphics)
        return;
    String key = keyPrefix;
    key.append(u"TPIO_SX").append(activityFrame.load());
    Rectangle* region = getSkinRect(key);
    if (!region)
        return;
    int x = -canvasRect.x, y = -canvasRect.y;
    for (MWTComponent* c = activityIndicator; c && c != this; c = c->parent) {
        x += c->bounds.x;
        y += c->bounds.y;
    }
    drawSurface(*region, *graphics, x, y, region->width, region->height);
}

bool MapletPanel::hitTest(VLKObject*, int, MapTransform*, int, int, int) { return false; }

int MapletPanel::notification(ListenerSupport* source, MWORD event, MWORD, MWORD, MWORD value, MWORD, MWORD)
{
    // Only the holder's session reports to this face; its lock is not taken here, because closing the session
    // holds it while it waits for the reports under way.
    if (!dynamic_cast<Session*>(source))
        return 0;
    if ((event == 1 || event == 2) && value != 0)
        activityCountdown = ACTIVITY_STEPS;
    return 0;
}

int MapletPanel::getInterval() { return 100; }

void MapletPanel::onTrigger()
{
    const int before = activityFrame;
    bool working = false;
    if (sessionHolder) {
        sessionHolder->lock.lock();
        Session* session = sessionHolder->getSession();
        working = session && session->getState() == Session::STATE_OK;
        sessionHolder->lock.unlock();
    }
    int frame = FRAME_OFFLINE;
    if (working && activityCountdown > 0) {
        frame = before >= 23 ? 0 : before + 1;
        --activityCountdown;
    } else if (working) {
        frame = 0;
    }
    activityFrame = frame;
    if (frame == before || !activityIndicator || !skinRP)
        return;
    // The indicator's image region is the surface of its first state.
    Rectangle* shown = activityIndicator->getSkinRect(activityIndicator->keyPrefix + u"S0");
    if (!shown)
        return;
    String key = keyPrefix;
    key.append(u"TPIO_SX").append(frame);
    skinRP->lock();
    if (Rectangle* region = getSkinRect(key))
        shown->setBounds(region->x, region->y, region->width, region->height);
    skinRP->unlock();
    activityIndicator->repaint();
}

Object* MapletPanel::createInstance(const String& className)
{
    if (!className.startsWith(u"com.tarnwell.mwtmaplet."))
        return nullptr;
    if (className.endsWith(u"MapletComponent"))
        return new MapletComponent;
    if (className.endsWith(u"MapMarker"))
        return new MapMarker;
    if (className.endsWith(u"ZoomSlider"))
        return new ZoomSlider;
    if (className.endsWith(u"RotationSlider"))
        return new RotationSlider;
    if (className.endsWith(u"Scalebar"))
        return new Scalebar;
    if (className.endsWith(u"MapletPersistance"))
        return new MapletPersistance;
    if (className.endsWith(u"M3DControl"))
        return new M3DControl;
    if (className.endsWith(u"MapOverview"))
        return new MapOverview;
    return nullptr;
}

const char* MapletPanel::packageVersion() { return "5.1.0.0"; }

void MapletPanel::reopenMaps()
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    // The render thread must never wait for the service.
    if (!canvas || Thread::currentThread() == static_cast<Thread*>(canvas))
        return;
    for (int i = 0; MapPainterBase* entry = canvas->getMapEntry(i); ++i) {
        Request* request = new Request();
        sessionHolder->lock.lock();
        MCLIENT::MSession* client = sessionHolder->getClient();
        if (client) {
            const int persistence = i == 0 ? decimalParameter(application, u"persistenceDuration", u"2592000") : 0;
            const int undoLogSize = i == 0 ? decimalParameter(application, u"undoLogSize", u"5") : 0;
            Request* slot = request;
            client->openMap(entry->map->name, slot, entry->map, persistence, nullptr, undoLogSize);
        }
        sessionHolder->lock.unlock();
        if (!client)
            request->setProcessed(-1, nullptr);
        const bool answered = client && request->waitProcessed(reopenWaitMs);
        if (!answered)
            logError(String(u"MapletPanel: map ") + entry->map->name + u" was not opened again");
        request->release();
        if (answered)
            if (MapDataController* controller = dynamic_cast<MapDataController*>(entry->controller)) {
                controller->forgetView();
                if (MapTransform* view = canvas->getMapView()) {
                    controller->scheduleRequests(view, true, nullptr);
                    delete view;
                }
            }
    }
    canvas->repaint(nullptr);
}
