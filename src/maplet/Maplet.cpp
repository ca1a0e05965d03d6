// The core that the map widgets of one map panel share: the canvas, the open map and its painter, the last drawn
// view and the history of views, the metric setting, the dirty region, picking of the objects under the stylus,
// and resource images loaded in the background by the application.
#include "maplet/Maplet.h"

#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mapplication/MApplication.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/MapKeyHandler.h"
#include "maplet/MapLayer.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/MultiPainter.h"
#include "maplet/ObjectInfoProvider.h"
#include "maplet/ObjectPainter.h"
#include "maplet/ViewAnimator3D.h"
#include "mawt/Event.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mutil/MImageLib.h"
#include "mutil/Request.h"
#include "mwt/ImageResource.h"
#include "mwt/SkinRP.h"

namespace {

constexpr int LOG_ERROR = 4;

// How long the destructor waits for the canvas's thread to end.
constexpr int CANVAS_STOP_MS = 5000;

// Hit reports: the modifier bit of the right button.
constexpr int RIGHT_BUTTON = 4;

// Takes over an image request whose maplet has gone: once the load completes it gives the image's use back to
// the application, drops the maplet's reference to the request and goes itself.
class OrphanedLoad : public Listener {
public:
    explicit OrphanedLoad(MApplication* application) : application(application) {}
    int notification(ListenerSupport* source, MWORD, MWORD image, MWORD, MWORD, MWORD, MWORD) override
    {
        // Called without the virtual table: the load may end while a subclass of the application is being
        // destroyed (its destructor waits for running loads).
        application->MApplication::releaseImage(reinterpret_cast<ImageResource*>(image));
        static_cast<Request*>(source)->release();
        delete this;
        return 0;
    }
    MApplication* application;
};

MApplication* applicationBase(AppContext* context)
{
    return context && context->instanceof(OID_MAPPLICATION) ? static_cast<MApplication*>(context) : nullptr;
}

} // namespace

Maplet::Maplet(MapCanvas* canvas, SkinRP* rootPanel, Rectangle* canvasBounds, AppContext* context)
    : canvas(canvas),
      rootPanel(rootPanel),
      canvasBounds(canvasBounds),
      keyHandlers(4),
      history(16),
      application(applicationBase(context)),
      resourceCache(application ? &application->resources : nullptr),
      selectionPoint(0, 0),
      pendingRequests(4),
      storedKeys(8)
{
    if (canvas)
        canvas->setListener(this, true);
}

Maplet::~Maplet()
{
    if (canvas)
        canvas->setListener(this, false);
    // Loads still running keep their requests; they must not report to a maplet that is gone.
    if (application) {
        // The loader completes requests under the resource lock, so none completes while it is held here; a
        // request's listener lock comes after the resource lock and before imageLock, as on the loader's path.
        application->resourceLock.lock();
        imageLock.lock();
        for (int i = 0; i < pendingRequests.size(); i++) {
            Request* request = static_cast<Request*>(pendingRequests.elementAt(i));
            String* key = static_cast<String*>(resourceCache->remove(request, false, false));
            if (key)
                resourceCache->remove(key, true, false);
            delete key;
        }
        imageLock.unlock();
        for (int i = 0; i < pendingRequests.size(); i++) {
            Request* request = static_cast<Request*>(pendingRequests.elementAt(i));
            request->setListener(this, false);
            request->setListener(new OrphanedLoad(application), true);
        }
        pendingRequests.removeAllElements(false);
        application->resourceLock.unlock();
    }
    bool stopped = true;
    if (canvas) {
        canvas->requestStop();
        stopped = canvas->join(CANVAS_STOP_MS);
    }
    if (!stopped) {
        // The render thread may still be drawing them: everything it can reach stays alive, images included. The
        // painter it keeps drawing with asks this maplet for nothing more.
        Log::getLog()->log(u"can't shutdown canvas", LOG_ERROR);
        if (painter && painter->instanceof(OID_MULTIPAINTER))
            static_cast<MultiPainter*>(painter)->detachMaplet();
        delete view;
        history.removeAllElements(true);
        storedKeys.removeAllElements(true);
        return;
    }
    // The thread has ended: the canvas's lock is free and its entries are still listed.
    std::vector<MapPainterBase*> entries;
    if (canvas) {
        canvas->lock.lock();
        for (int i = 0; i < canvas->mapEntries.size(); i++)
            entries.push_back(canvas->mapEntries[i]);
        canvas->lock.unlock();
        canvas->shutdown();
    }
    // Before the canvas: an entry's controller may still be called from another thread (a data limiter's trigger)
    // with the canvas as the source of a call it held back, until the entry deletes it.
    for (size_t i = entries.size(); i-- > 0;) {
        MapPainterBase* entry = entries[i];
        VLKPMap* entryMap = entry->map;
        Object* entryPainter = entry->painter;
        delete entry;
        if (entryMap != map)
            delete entryMap;
        if (entryPainter != static_cast<Object*>(painter))
            delete entryPainter;
    }
    if (canvas) {
        delete canvas->repaintListener.load();
        delete canvas;
    }
    delete painter;
    delete map;
    delete view;
    delete animator;
    delete autoMode;
    history.removeAllElements(true);
    releaseStoredResources();
}

void Maplet::releaseStoredResources()
{
    if (!application)
        return;
    application->resourceLock.lock();
    imageLock.lock();
    // Each stored image holds the one use its request was given; one image may lie under several keys.
    for (int i = 0; i < storedKeys.size(); i++) {
        String* key = static_cast<String*>(storedKeys.elementAt(i));
        Object* value = resourceCache->remove(key, true, false);
        if (value && value->instanceof(OID_MIMAGELIB))
            application->releaseImage(static_cast<ImageResource*>(value));
        else
            delete value;
    }
    storedKeys.removeAllElements(true);
    imageLock.unlock();
    application->resourceLock.unlock();
}

bool Maplet::instanceof(int classId) const { return classId == OID_MAPLET; }

Object* Maplet::createInstance(const String&)
{
    // The package has no classes made by name.
    return nullptr;
}

void Maplet::setMetricDisplay(bool metric)
{
    unsigned char value = metric ? 1 : 0;
    if (value == metricDisplay)
        return;
    metricDisplay = value;
    notifyListeners(1, 0, 0, value, 0, 0);
}

void Maplet::toScreen(int& x, int& y)
{
    lock.lock();
    if (view)
        view->mapToScreen(x, y, 0, x, y);
    lock.unlock();
}

const String& Maplet::pickObjects(int x, int y)
{
    pickMode = PICK_TOOLTIP;
    infoText.clear();
    firstPointObjectId = 0;
    lock.lock();
    bool drawn = view != nullptr;
    lock.unlock();
    if (!drawn || !canvas)
        return infoText;
    toScreen(x, y);
    canvas->findObjectsAt(x, y, 5, this);
    return infoText;
}

bool Maplet::selectObjects(Event* event, int x, int y)
{
    if (event && event->id >= 400 && event->id <= 499) {
        for (int i = keyHandlers.size() - 1; i >= 0; i--) {
            MapKeyHandler* handler = static_cast<MapKeyHandler*>(keyHandlers.elementAt(i));
            if (handler->handleMapKey(event->id, event->nativeKey, event->modifiers))
                return true;
        }
        return false;
    }
    selectionPoint = Point(x, y);
    pickMode = PICK_DELIVER;
    currentEvent = event;
    selectionText.clear();
    consumed = 0;
    if (event) {
        int sx = x, sy = y;
        toScreen(sx, sy);
        if (!canvas || canvas->findObjectsAt(sx, sy, 1, this) == 0)
            selectObjects(nullptr, 0, 0);
    } else {
        onHit(nullptr, nullptr, nullptr, nullptr, 0);
    }
    // The event belongs to the caller: it is not kept beyond its delivery.
    currentEvent = nullptr;
    return consumed != 0;
}

void Maplet::forgetObjectHandler(ObjectPainter* handler)
{
    if (!handler || handler != lastHitHandler)
        return;
    lastHitHandler = nullptr;
    lastHitMap = nullptr;
    lastHitId = 0;
}

int Maplet::onHit(VLKObject* object, VLKPMap* objectMap, ObjectPainter* handler, ObjectInfoProvider* provider,
                  int hit)
{
    if (!currentEvent && pickMode != PICK_TOOLTIP) {
        handler = nullptr;
        provider = nullptr;
    }
    if (pickMode == PICK_TOOLTIP) {
        if (!provider)
            return 0;
        String text;
        provider->getObjectInfo(ObjectInfoProvider::MODE_TOOLTIP, object, text);
        if (text.length() == 0)
            return 0;
        if (firstPointObjectId == 0 && object && object->layer && object->layer->isPointLayer())
            firstPointObjectId = object->id;
        if (infoText.length() > 0)
            infoText.append(u'\n');
        infoText.append(text);
        if ((tooltipStopMode == 1 && objectMap != map) || tooltipStopMode == 2)
            return -1;
        return 0;
    }
    if (pickMode != PICK_DELIVER)
        return 0;
    bool right = currentEvent && (currentEvent->modifiers & RIGHT_BUTTON) != 0;
    int clicks = currentEvent ? currentEvent->clickCount : 0;
    int modifiers = currentEvent ? currentEvent->modifiers : 0;
    if (hit == 0) {
        int id = object ? object->id : 0;
        bool remembered = lastHitId != 0 || lastHitMap != nullptr;
        bool same = object && remembered && id == lastHitId && objectMap == lastHitMap;
        if (lastHitHandler && !same)
            lastHitHandler->handleObjectEvent(nullptr, 505, 0, 0, right, clicks, modifiers);
        if (object && handler && !same)
            handler->handleObjectEvent(object, 504, selectionPoint.x, selectionPoint.y, right, clicks, modifiers);
        lastHitMap = objectMap;
        lastHitId = id;
        lastHitHandler = handler;
    }
    if (currentEvent && handler &&
        handler->handleObjectEvent(object, currentEvent->id, selectionPoint.x, selectionPoint.y, right, clicks,
                                   modifiers) != 0) {
        consumed = 1;
        return 1;
    }
    if (provider && selectionText.length() == 0)
        provider->getObjectInfo(ObjectInfoProvider::MODE_SELECTION, object, selectionText);
    return 0;
}

void Maplet::invalidatePath(int op, int x, int y, bool pixels)
{
    if (op > 10)
        op -= 10;
    if ((op == 1 || op == 2) && !pixels)
        toScreen(x, y);
    switch (op) {
    case 1:
        dirtyRect.setBounds(x, y, 0, 0);
        break;
    case 2:
        dirtyRect.add(x, y);
        break;
    case 3: {
        int offsetX = canvasBounds ? canvasBounds->x : 0;
        int offsetY = canvasBounds ? canvasBounds->y : 0;
        dirtyRect.setBounds(dirtyRect.x + offsetX - x, dirtyRect.y + offsetY - y, dirtyRect.width + 2 * x,
                            dirtyRect.height + 2 * y);
        if (rootPanel)
            rootPanel->repaint(dirtyRect);
        break;
    }
    default:
        break;
    }
}

MImageLib* Maplet::getResourceImage(const String& name, const String* suffix, bool withVariant, int reserved,
                                    int cells)
{
    if (!application)
        return nullptr;
    MImageLib* image = nullptr;
    if (findResource(name, suffix, withVariant, reserved, image))
        return image;
    // Listened to before anyone else sees it: its listener lock is never taken under imageLock.
    Request* request = new Request;
    request->setListener(this, true);
    if (findResource(name, suffix, withVariant, reserved, image, request)) {
        // Another thread asked first: this request was never handed out.
        request->setListener(this, false);
        request->setProcessed(0, nullptr);
        request->release();
        return image;
    }
    application->getImage(name, suffix, withVariant, reserved, cells, request);
    return nullptr;
}

bool Maplet::findResource(const String& name, const String* suffix, bool withVariant, int reserved,
                          MImageLib*& image, Request* request)
{
    // The application changes its table under its own lock, which comes first.
    application->resourceLock.lock();
    imageLock.lock();
    cacheKey.clear();
    cacheKey.append(u"#PT").append(name).append(suffix).append(withVariant ? 1 : 0).append(reserved);
    Object* entry = resourceCache->get(&cacheKey);
    if (entry)
        image = entry->instanceof(OID_MIMAGELIB) ? static_cast<MImageLib*>(entry) : nullptr;
    else if (request) {
        resourceCache->put(new String(cacheKey), request, false, false);
        resourceCache->put(request, new String(cacheKey), false, false);
        pendingRequests.addElement(request);
    }
    imageLock.unlock();
    application->resourceLock.unlock();
    return entry != nullptr;
}

int Maplet::onResource(Request* request, Object* image)
{
    imageLock.lock();
    if (!pendingRequests.removeElement(request, false)) {
        imageLock.unlock();
        return 0;
    }
    String* key = static_cast<String*>(resourceCache->remove(request, false, false));
    if (key) {
        Object* result = image ? image : new String(u"Resource not found");
        storedKeys.addElement(new String(*key));
        // Replaces the pending request under the same text; the stored key object gives way to this one.
        resourceCache->put(key, result, true, false);
    }
    imageLock.unlock();
    if (image && canvas)
        canvas->repaint(nullptr);
    request->release();
    return 1;
}

bool Maplet::canStepHistory(int direction)
{
    lock.lock();
    bool can = direction == -1 ? historyIndex > 0 : historyIndex < history.size() - 1;
    lock.unlock();
    return can;
}

bool Maplet::similarToEntry(MapTransform* candidate, int i)
{
    return candidate->isSimilar(static_cast<MapTransform*>(history.elementAt(i)), 5, 5);
}

void Maplet::recordView(MapTransform* candidate)
{
    int size = history.size();
    if (historyIndex < size - 1) {
        if (similarToEntry(candidate, historyIndex + 1)) {
            historyIndex++;
            return;
        }
        if (historyIndex < 0 || !similarToEntry(candidate, historyIndex))
            history.removeRange(historyIndex + 1, size - 1, true);
    }
    if (historyIndex >= 0 && similarToEntry(candidate, historyIndex))
        return;
    history.addElement(candidate->clone());
    historyIndex++;
    while (history.size() > historyLimit) {
        history.removeElementAt(0, true);
        historyIndex--;
    }
}

void Maplet::viewHistory(MapTransform* candidate, int direction)
{
    lock.lock();
    if (candidate) {
        recordView(candidate);
        lock.unlock();
        return;
    }
    if (!canStepHistory(direction) || !canvas) {
        lock.unlock();
        return;
    }
    historyIndex += direction;
    if (historyIndex < 0)
        historyIndex = 0;
    if (historyIndex > history.size() - 1)
        historyIndex = history.size() - 1;
    MapTransform* shown = canvas->getMapView();
    if (shown) {
        shown->copyViewFrom(static_cast<MapTransform*>(history.elementAt(historyIndex)));
        canvas->setMapView(shown, animator, nullptr);
    }
    lock.unlock();
}

int Maplet::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6)
{
    if (!source)
        return 0;
    if (canvas && source == static_cast<ListenerSupport*>(canvas)) {
        switch (w1) {
        case 1: {
            MapTransform* drawn = reinterpret_cast<MapTransform*>(w2);
            if (!drawn)
                return 0;
            lock.lock();
            delete view;
            view = drawn->clone();
            if (w5 == 0 && w6 == 0)
                recordView(view);
            lock.unlock();
            return 0;
        }
        case 5:
            if (w4 == 1) {
                lock.lock();
                history.removeAllElements(true);
                historyIndex = -1;
                lock.unlock();
            }
            return 0;
        case 100: {
            CanvasObject* object = reinterpret_cast<CanvasObject*>(w2);
            MapLayer* layer = object && object->instanceof(OID_MAPLAYER) ? static_cast<MapLayer*>(object) : nullptr;
            return onHit(object, nullptr, layer ? layer->objectHandler : nullptr, layer ? layer->infoProvider : nullptr,
                         static_cast<int>(w6));
        }
        case 101: {
            VLKObject* object = reinterpret_cast<VLKObject*>(w2);
            MapPainterBase* entry = reinterpret_cast<MapPainterBase*>(w3);
            MapletMapPainter* faces = entry && entry->instanceof(OID_MAPLETMAPPAINTER)
                                          ? static_cast<MapletMapPainter*>(entry)
                                          : nullptr;
            return onHit(object, entry ? entry->map : nullptr, faces ? faces->objectHandler : nullptr,
                         faces ? faces->infoProvider : nullptr, static_cast<int>(w6));
        }
        default:
            return 0;
        }
    }
    if (source->instanceof(OID_MREQUEST))
        return onResource(static_cast<Request*>(source), reinterpret_cast<Object*>(w2));
    return 0;
}

bool Maplet::switchTo3D(double tilt, double heading)
{
    MapTransform* current = canvas->getMapView();
    if (!current)
        return false;
    if (current->instanceof(OID_MAPVIEW3D)) {
        MapView* turned = static_cast<MapView*>(current);
        turned->setRotationX(tilt, -1);
        turned->setRotationZ(heading);
        canvas->setMapView(turned, animator, nullptr);
        return false;
    }
    std::vector<MapPainterBase*> entries;
    canvas->lock.lock();
    for (int i = 0; i < canvas->mapEntries.size(); i++)
        entries.push_back(canvas->mapEntries[i]);
    canvas->lock.unlock();
    // A render thread that does not let go may still run the animator and the motion controller: they stay.
    bool letGo = canvas->shutdown();
    if (letGo) {
        delete animator;
        animator = new ViewAnimator3D;
        delete autoMode;
        autoMode = new AutoModeController3D(canvas);
    }
    for (MapPainterBase* entry : entries)
        canvas->addMap(entry);
    if (!letGo) {
        Log::getLog()->log(u"Maplet::switchTo3D() the canvas does not let go, the view stays flat", LOG_ERROR);
        canvas->setMapView(current, animator, nullptr);
        return false;
    }
    MapView* deep = new MapView(canvas);
    deep->copyViewFrom(current);
    delete current;
    Request* shown = new Request;
    canvas->setMapView(deep, nullptr, shown);
    shown->waitProcessed(MapCanvas::SHUTDOWN_WAIT_MS);
    shown->release();
    MapTransform* turned = canvas->getMapView();
    if (turned && turned->instanceof(OID_MAPVIEW3D)) {
        MapView* v = static_cast<MapView*>(turned);
        v->setRotationX(tilt, -1);
        v->setRotationZ(heading);
        canvas->setMapView(v, animator, nullptr);
    } else {
        delete turned;
    }
    return true;
}

VLKPMap* Maplet::currentMap()
{
    lock.lock();
    VLKPMap* open = map;
    lock.unlock();
    return open;
}
