// Keeps a map from flooding the map session with area requests: holds back the newest while the session is busy.
#include "peloxmc/DataLimiter.h"

#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "maplet/MapletClassIds.h"
#include "maplet/SessionHolder.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "protocol/Session.h"

namespace {

// Stands in front of a painter's map data controller and passes calls on to it, except that data
// requests are held back while the session has too many open. One slot keeps a copy of the newest
// view held back, and each trigger tick tries to send it once there is room. The slot is guarded
// by the lock, which is released before a wrapped controller is called. The limiter has to be
// installed at a painter entry to have something to forward to, and registered at a trigger for
// kept views to move on.
constexpr int LOG_ERROR = 4;

}  // namespace

// A negative limit turns holding back off. The session holder is not owned and may be null, which
// counts as no open requests.
DataLimiter::DataLimiter(SessionHolder* session, int limit)
    : MapDataController(nullptr, 0, 0, 0), limit(limit), holder(session)
{
}

DataLimiter::~DataLimiter()
{
    // Waits for a tick in progress: the trigger fires its clients under its client lock.
    leaveTrigger();
    // install took the wrapped controller over from the painter entry, so it is deleted here
    // together with any view still waiting.
    delete wrapped;
    delete kept;
}

bool DataLimiter::instanceof(int classId) const
{
    return classId == OID_DATALIMITER || classId == OID_LISTENER || classId == OID_TRIGGERCLIENT ||
           MapDataController::instanceof(classId);
}

MapDataController* DataLimiter::wrappedController()
{
    return wrapped && wrapped->instanceof(OID_MAPDATACONTROLLER) ? static_cast<MapDataController*>(wrapped)
                                                                  : nullptr;
}

int DataLimiter::openRequests()
{
    if (!holder)
        return 0;
    // The holder's lock spans both fetching the session and counting. dataRequest and onTrigger
    // call this with the limiter's own lock held, so the order is limiter first, holder second.
    holder->lock.lock();
    Session* s = holder->getSession();
    int n = s ? s->getPendingCount() : 0;
    holder->lock.unlock();
    return n;
}

int DataLimiter::notification(ListenerSupport* source, MWORD code, MWORD w2, MWORD w3, MWORD w4, MWORD w5,
                              MWORD w6)
{
    if (!theTrigger)
        Log::getLog()->log(u"DataLimiter not registered at Trigger!", LOG_ERROR);
    if (code == DATA_REQUEST)
        return dataRequest(source, reinterpret_cast<MapTransform*>(w2), w3, false);
    Listener* next = dynamic_cast<Listener*>(wrapped);
    return next ? next->notification(source, code, w2, w3, w4, w5, w6) : 0;
}

// With a limit of 2 and two requests open, view A is copied into the slot and a following view B
// replaces it; when one request completes, the next tick sends B, and A is never sent. A reissued
// view belongs to this call, which keeps or deletes it; otherwise the view stays the caller's and
// is cloned.
int DataLimiter::dataRequest(ListenerSupport* source, MapTransform* view, MWORD entryWord, bool reissued)
{
    lock.lock();
    if (limit >= 0 && openRequests() >= limit) {
        if (reissued) {
            // The tick's call goes back only when nothing newer was kept meanwhile.
            if (!kept) {
                kept = view;
                keptArgument = entryWord;
                keptSource = source;
                view = nullptr;
            }
        } else if (kept != view) {
            delete kept;
            kept = view ? view->clone() : nullptr;
            keptArgument = entryWord;
            keptSource = source;
        }
        lock.unlock();
        if (reissued)
            delete view;
        return HELD_BACK;
    }
    lock.unlock();
    // The wrapped controller may wait for the service's answer: no lock of ours is held meanwhile.
    if (Listener* next = dynamic_cast<Listener*>(wrapped))
        next->notification(source, DATA_REQUEST, reinterpret_cast<MWORD>(view), entryWord, 0, 0, 0);
    // The view is freed as soon as the wrapped controller returns, so one that needs it longer
    // must take its own copy.
    if (reissued)
        delete view;
    return 0;
}

void DataLimiter::onTrigger()
{
    lock.lock();
    if (!kept || (limit >= 0 && openRequests() >= limit)) {
        lock.unlock();
        return;
    }
    // Taken out of the slot, so that a data call arriving meanwhile cannot delete it while it is passed on.
    MapTransform* view = kept;
    MWORD argument = keptArgument;
    ListenerSupport* source = keptSource;
    kept = nullptr;
    keptArgument = 0;
    keptSource = nullptr;
    lock.unlock();
    // The limit is checked again in there, since other requests may have filled the session after
    // the lock was released; the view then returns to the slot unless a newer one has taken it.
    dataRequest(source, view, argument, true);
}

// The view stays owned by the limiter, and a later data request or tick may free it.
MapTransform* DataLimiter::keptRequest()
{
    lock.lock();
    MapTransform* k = kept;
    lock.unlock();
    return k;
}

bool DataLimiter::trimCache(VLKPMap* map)
{
    MapDataController* next = wrappedController();
    return next ? next->trimCache(map) : false;
}

int DataLimiter::setMode(int newMode, bool repaint)
{
    lock.lock();
    mode = newMode;
    lock.unlock();
    MapDataController* next = wrappedController();
    return next ? next->setMode(newMode, repaint) : 0;
}

void DataLimiter::sendAreaRequest(MapAreaRequest* area, Request* request)
{
    MapDataController* next = wrappedController();
    if (next)
        next->sendAreaRequest(area, request);
    else
        complete(request, -1);
}

void DataLimiter::scheduleRequests(MapTransform* view, bool force, Request* request)
{
    MapDataController* next = wrappedController();
    if (next)
        next->scheduleRequests(view, force, request);
    else
        complete(request, -1);
}

void DataLimiter::forgetView()
{
    if (MapDataController* next = wrappedController())
        next->forgetView();
}

void DataLimiter::install(MapPainterBase* entry)
{
    // Installing twice at the same entry must do nothing: the limiter would otherwise wrap itself
    // and forward its calls in an endless circle.
    if (!entry || entry->controller == this)
        return;
    wrapped = entry->controller;
    entry->controller = this;
}

bool DataLimiter::hasWrapped() { return wrapped != nullptr; }
