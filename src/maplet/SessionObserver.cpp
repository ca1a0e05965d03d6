// Watches the session of a session holder and declares the connection lost when it goes down.
#include "maplet/SessionObserver.h"

#include <string>

#include "maplet/SessionHolder.h"
#include "mbase/Log.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "protocol/Session.h"

namespace {

constexpr int LOG_ERROR = 4;

String decimal(long long v) { return String(std::to_string(v).c_str()); }

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

}  // namespace

SessionObserver::SessionObserver()
{
    pingTimer.reset();
    idleTimer.reset();
}

SessionObserver::~SessionObserver() { detach(); }

void SessionObserver::detach()
{
    leaveTrigger();
    if (holder) {
        holder->lock.lock();
        if (holder->listener == this)
            holder->listener = nullptr;
    }
    lock.lock();
    Session* session = watched;
    watched = nullptr;
    Request* ping = takePing();
    lock.unlock();
    // A session or a ping that outlives the observer must not call it any more. The watched session may be one
    // that a close is stopping or has deleted: the holder knows which are still there.
    if (holder)
        holder->leave(this);
    else if (session)
        session->setListener(this, false);
    if (ping) {
        ping->setListener(this, false);
        ping->release();
    }
    if (holder)
        holder->lock.unlock();
    holder = nullptr;
}

bool SessionObserver::instanceof(int id) const { return TriggerClient::instanceof(id); }

void SessionObserver::init(SessionHolder* h, Trigger* trigger, int maxOpen, int timeoutMs, int watchFlags)
{
    h->lock.lock();
    lock.lock();
    holder = h;
    maxOpenRequests = maxOpen;
    timeout = timeoutMs;
    flags = watchFlags;
    holder->listener = this;
    lock.unlock();
    reset();
    h->lock.unlock();
    if (trigger)
        trigger->registerClient(this, true);
}

void SessionObserver::sessionChanged(Session* session, bool opened)
{
    if (holder)
        holder->lock.lock();
    // A report that a close or an open on another thread overtook is stale: its session may be deleted already.
    if (holder && holder->getSession() != (opened ? session : nullptr)) {
        holder->lock.unlock();
        return;
    }
    if (session)
        session->setListener(this, opened);
    lock.lock();
    watched = opened ? session : nullptr;
    active = opened;
    lock.unlock();
    if (!opened)
        reset();
    if (holder)
        holder->lock.unlock();
}

void SessionObserver::watchPing(Request* request)
{
    if (holder)
        holder->lock.lock();
    request->addRef();
    lock.lock();
    Request* old = takePing();
    pingRequest = request;
    pingTimer.start();
    lock.unlock();
    if (old)
        finishPing(old);
    request->setListener(this, true);
    if (holder)
        holder->lock.unlock();
    // It may have been answered before it was watched.
    if (request->isProcessed())
        notification(request, 0, 0, 0, 0, 0, 0);
}

Request* SessionObserver::takePing()
{
    Request* r = pingRequest;
    pingRequest = nullptr;
    pingTimer.reset();
    return r;
}

void SessionObserver::finishPing(Request* r)
{
    r->setListener(this, false);
    if (!r->isProcessed()) {
        // Out of the session's pending list first, so the session never completes it after the release.
        Session* session = holder ? holder->getSession() : nullptr;
        if (session)
            session->cancelRequest(r);
        r->setProcessed(-1, nullptr);
    }
    r->release();
}

void SessionObserver::reset()
{
    if (holder)
        holder->lock.lock();
    lock.lock();
    idleTimer.reset();
    Request* ping = takePing();
    lock.unlock();
    if (ping)
        finishPing(ping);
    if (holder)
        holder->lock.unlock();
}

bool SessionObserver::checkTraffic()
{
    lock.lock();
    checkNow = false;
    Session* session = holder ? holder->getSession() : nullptr;
    bool alive = true;
    long long received = session ? session->getCounters().getReceived() : lastBytes;
    if (!session) {
        // Nothing to watch.
    } else if (idleTimer.getStartTime() == 0) {
        idleTimer.start();
        lastBytes = received;
    } else if (received == lastBytes) {
        alive = idleTimer.elapsed() <= timeout;
    } else {
        idleTimer.reset();
    }
    lock.unlock();
    return alive;
}

void SessionObserver::onTrigger()
{
    if (!holder)
        return;
    holder->lock.lock();
    // Read before lock: the session notifies its listeners under its state lock.
    Session* session = holder->getSession();
    int state = session ? session->getState() : Session::STATE_STOPPED;
    int pending = session ? session->getPendingCount() : 0;
    lock.lock();
    bool lost = false;
    if (!active) {
        // Nothing to watch.
    } else if (state != Session::STATE_OK) {
        logError(String("session down"));
        lost = true;
    } else if (pingRequest && pingTimer.elapsed() > timeout) {
        logError(String("Ping") + decimal(pingRequest->getId()) + String(" got not answered in time: ") +
                 decimal(pingTimer.elapsed()) + String(", changing to disconnected state"));
        lost = true;
    } else if (checkNow || idleTimer.elapsed() > timeout || ((flags & WATCH_PENDING) && pending > maxOpenRequests)) {
        checkNow = false;
        if (!checkTraffic()) {
            logError(String("Too many open Requests (") + decimal(pending) + String(") for too long :") +
                     decimal(idleTimer.elapsed()));
            lost = true;
        }
    }
    lock.unlock();
    // The ping, if any, completes with -1 here.
    if (lost)
        reset();
    holder->lock.unlock();
    if (lost)
        onSessionLost();
}

int SessionObserver::notification(ListenerSupport* source, MWORD kind, MWORD, MWORD, MWORD, MWORD, MWORD)
{
    lock.lock();
    if (pingRequest && source == static_cast<ListenerSupport*>(pingRequest)) {
        // Answered (or failed) by the session, which has taken it out of its pending list.
        Request* r = takePing();
        if (r->status != 0)
            checkNow = true;
        lock.unlock();
        r->setListener(this, false);
        // The result stays with the request's creator: a failed session puts itself there.
        r->release();
        return 1;
    }
    if (watched && source == static_cast<ListenerSupport*>(watched) && kind == 1 && (flags & WATCH_WRITES) &&
        watched->getPendingCount() > maxOpenRequests)
        checkNow = true;
    lock.unlock();
    return 0;
}
