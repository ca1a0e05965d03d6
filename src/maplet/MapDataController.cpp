// Decides which areas of an open map to ask the map service for, and trims the map's memory beyond its limits.
#include "maplet/MapDataController.h"

#include <algorithm>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/MapViewClassIds.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/MapletClassIds.h"
#include "maplet/SessionHolder.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "mutil/Request.h"
#include "protocol/MSession.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/Session.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int CANVAS_SHUT_DOWN = 6;
constexpr int VIEW_ABOUT_TO_BE_DRAWN = 27;

}  // namespace

MapDataController::MapDataController(SessionHolder* session, int64_t highMark, int64_t lowMark,
                                     int64_t memoryLimit)
    : session(session), highMark(highMark), lowMark(lowMark), memoryLimit(memoryLimit)
{
}

MapDataController::~MapDataController()
{
    lock.lock();
    delete requestedView;
    requestedView = nullptr;
    lock.unlock();
}

bool MapDataController::instanceof(int classId) const { return classId == OID_MAPDATACONTROLLER; }

int MapDataController::notification(ListenerSupport* source, MWORD code, MWORD w2, MWORD w3, MWORD, MWORD, MWORD)
{
    if (code == CANVAS_SHUT_DOWN) {
        lock.lock();
        delete requestedView;
        requestedView = nullptr;
        lock.unlock();
        return 0;
    }
    if (code != VIEW_ABOUT_TO_BE_DRAWN)
        return 0;
    lock.lock();
    canvas = static_cast<MapCanvas*>(source);
    entry = reinterpret_cast<MapPainterBase*>(w3);
    lock.unlock();
    scheduleRequests(reinterpret_cast<MapTransform*>(w2), false, nullptr);
    return 0;
}

int MapDataController::getMode()
{
    lock.lock();
    int m = mode;
    lock.unlock();
    return m;
}

int MapDataController::setMode(int newMode, bool repaint)
{
    lock.lock();
    int previous = mode;
    mode = newMode;
    MapCanvas* c = repaint ? canvas : nullptr;
    if (c) {
        delete requestedView;
        requestedView = nullptr;
    }
    lock.unlock();
    // The canvas takes its own lock; it is asked outside ours.
    if (c)
        c->repaint(nullptr);
    return previous;
}

void MapDataController::forgetView()
{
    lock.lock();
    delete requestedView;
    requestedView = nullptr;
    lock.unlock();
}

void MapDataController::complete(Request* request, int status)
{
    if (request)
        request->setProcessed(status, nullptr);
}

void MapDataController::sendAreaRequest(MapAreaRequest* area, Request* request)
{
    session->lock.lock();
    MCLIENT::MSession* client = session->getClient();
    Session* s = session->getSession();
    if (!client || !s || s->getState() != Session::STATE_OK) {
        session->lock.unlock();
        complete(request, -1);
        return;
    }
    Request* slot = request;
    client->requestMapArea(area, slot);
    session->lock.unlock();
    // A request made for the message alone is the session's to complete.
    if (!request)
        slot->release();
}

void MapDataController::scheduleRequests(MapTransform* view, bool force, Request* request)
{
    lock.lock();
    if (!entry || mode < 0) {
        lock.unlock();
        complete(request, -1);
        return;
    }
    // Whole-view values: no band of an earlier pass stays selected.
    view->selectBand(-1);
    if (!force && requestedView && requestedView->isSimilar(view, similarPercent, similarPercent) &&
        requestedView->getMetresPerPixel() <= view->getMetresPerPixel()) {
        lock.unlock();
        complete(request, -1);
        return;
    }
    session->lock.lock();
    VLKPMap* map = entry->map;
    // Not remembered as asked for: once the description is in, the same view is asked for.
    if (!map->infoRead) {
        session->lock.unlock();
        lock.unlock();
        complete(request, -1);
        return;
    }
    delete requestedView;
    requestedView = view->clone();
    bool changed = trimCache(map);
    Object* p = entry->painter;
    MapEventListener* painter = p && p->instanceof(OID_MAPEVENTLISTENER) ? static_cast<MapEventListener*>(p) : nullptr;
    // Selecting a band brings the bands of a changed view up to date before they are counted.
    view->selectBand(0);
    int bands = view->selectBand(-1);
    Request* last = nullptr;
    bool ownLast = false;
    bool callerSent = false;
    for (int band = bands - 1; band >= 0 && painter; --band) {
        view->selectBand(band);
        // The map's layers change only under its lock (a new description): the area's arrays and the painter's
        // answers are sized for the same layers.
        map->mapLock.lock();
        MapAreaRequest* area = new MapAreaRequest(map);
        const bool wanted = painter->getLayerRequest(view, area->wanted, area->levels, area->options);
        map->mapLock.unlock();
        if (!wanted) {
            area->release();
            continue;
        }
        Rectangle* visible = view->getVisibleRect();
        area->x = visible->x;
        area->y = visible->y;
        area->width = visible->width;
        area->height = visible->height;
        // A wide, coarse map of the service seen whole spans more metres per pixel than an int holds.
        area->metresPerPixel = ViewMath::truncInt(view->getMetresPerPixel());
        area->hasScale = true;
        if (ownLast)
            last->release();
        ownLast = band != 0 || !request;
        last = ownLast ? new Request() : request;
        callerSent = callerSent || last == request;
        sendAreaRequest(area, last);
        area->release();
    }
    view->selectBand(-1);
    // A view the painter wanted no layer of is not asked yet: once the painter shows layers again (tiles only
    // switched off), the same view asks for them.
    if (!last) {
        delete requestedView;
        requestedView = nullptr;
    }
    bool wait = (mode & 1) != 0 || changed;
    MapCanvas* drawing = canvas;
    session->lock.unlock();
    lock.unlock();
    if (!last) {
        complete(request, -1);
        return;
    }
    if (wait)
        waitForAnswer(last, Thread::currentThread() == drawing ? drawing : nullptr);
    if (ownLast)
        last->release();
    // Only the farther bands had layers to ask for: the caller's request has nothing to wait for.
    if (request && !callerSent)
        complete(request, -1);
}

void MapDataController::waitForAnswer(Request* answer, MapCanvas* drawing)
{
    // In short steps, so that a canvas that stops (its map closing, its thread ending) is let go at once.
    for (int waited = 0; answerWait < 0 || waited < answerWait; waited += WAIT_STEP_MS) {
        int step = answerWait < 0 ? WAIT_STEP_MS : std::min(WAIT_STEP_MS, answerWait - waited);
        if (answer->waitProcessed(step))
            return;
        if (drawing && (drawing->stopped || drawing->isStopRequested()))
            return;
    }
}

int64_t MapDataController::availableMemory() { return System::freeMemory(); }

bool MapDataController::memoryIsShort(int64_t used)
{
    const int64_t limit = memoryLimit;
    if (limit <= 0 || used < FORCE_MINIMUM)
        return false;
    int64_t available = availableMemory();
    // An unknown amount (0) is no shortage: it would empty the map at every draw.
    return available > 0 && available < limit;
}

int MapDataController::chooseLayers(const double* benchmarks, const int64_t* bytes, int layerCount, int64_t amount,
                                    int64_t target, unsigned char* flags)
{
    int chosen = 0;
    while (amount > target) {
        int best = -1;
        for (int i = 0; i < layerCount; ++i) {
            if (flags[i] || benchmarks[i] < 0)
                continue;
            if (best < 0 || benchmarks[i] < benchmarks[best])
                best = i;
        }
        if (best < 0) {
            Log::getLog()->log(String("MAPLET: error clearing map cache. layerIdx=") + String("-1"), LOG_ERROR);
            break;
        }
        flags[best] = 1;
        amount -= bytes[best];
        ++chosen;
    }
    return chosen;
}

bool MapDataController::trimCache(VLKPMap* map)
{
    map->mapLock.lock();
    map->updateBenchmarks();
    int64_t free = 0;
    int64_t used = map->getPoolSize(&free);
    bool force = memoryIsShort(used);
    int64_t target = force || lowMark < 0 ? 0 : lowMark.load();
    int64_t cache = used - free;
    if ((!force && (highMark < 0 || used <= highMark)) || cache <= target || map->layerCount == 0) {
        map->mapLock.unlock();
        return false;
    }
    int n = map->layerCount;
    std::vector<int64_t> bytes(n);
    for (int i = 0; i < n; ++i)
        bytes[i] = map->getStoredBytes(i);
    std::vector<unsigned char> flags(n, 0);
    int chosen = chooseLayers(map->benchmarks, bytes.data(), n, cache, target, flags.data());
    map->mapLock.unlock();
    if (chosen == 0)
        return false;
    session->lock.lock();
    MCLIENT::MSession* client = session->getClient();
    if (client) {
        Request* release = nullptr;
        client->releaseLayers(map, flags.data(), n, release);
        release->release();
    }
    session->lock.unlock();
    return true;
}
