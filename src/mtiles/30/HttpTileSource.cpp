// The HTTP tile source: the open request, the queue, the sent and waiting lists, pruning and the worker's life.
#include "mtiles/30/HttpTileSource.h"

#include "mbase/Log.h"
#include "mbase/String.h"
#include "mtiles/30/HttpSourceThread.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileListener.h"
#include "mtiles/30/TileRequest.h"
#include "mutil/Trigger.h"
#include "platform/os/Clock.h"

namespace {

TileRequest* requestAt(const Vector& list, int i) {
    return static_cast<TileRequest*>(list.elementAt(i));
}

void logError(const String& text) {
    Log::getLog()->log(text, 4);
}

int64_t now() {
    return static_cast<int64_t>(plat::tickMillis());
}

} // namespace

HttpTileSource::HttpTileSource(Trigger* trigger)
    : trigger(trigger), shared(std::make_shared<Shared>(this)), queue(shared->queue), sent(shared->sent),
      waiting(shared->waiting), lockA(shared->lockA), lockB(shared->lockB) {
    if (trigger)
        trigger->registerClient(this, true);
}

HttpTileSource::~HttpTileSource() {
    if (trigger)
        trigger->registerClient(this, false);
    lockA.lock();
    // From here on the workers ask and tell nobody.
    shared->source = nullptr;
    queue.removeAllElements(true);
    lockB.lock();
    waiting.removeAllElements(true);
    lockB.unlock();
    StdVector<HttpSourceThread*> all;
    for (int i = 0; i < workers.size(); i++) {
        workers[i]->requestStop();
        all.resize(all.size() + 1, workers[i]);
    }
    workers.clear();
    lockA.unlock();
    // Joined without the lock: a worker finishing its request takes it.
    for (int i = 0; i < all.size(); i++) {
        HttpSourceThread* worker = all[i];
        const bool ended = worker->join(STOP_WAIT_MS);
        // Decided under lock A, which a run takes once more unless it is idle: an idle run is only leaving.
        lockA.lock();
        const bool runs = !ended && !worker->idle;
        if (runs)
            worker->setAutoDelete(true);
        lockA.unlock();
        if (runs) {
            // It goes on with the shared part alone and deletes itself when its run ends.
            logError(String(u"HttpTileSource: worker did not stop: ").append(worker->getName()));
            continue;
        }
        worker->join(STOP_WAIT_MS);
        lockA.lock();
        deleteWorker(worker);
        lockA.unlock();
    }
    lockC.lock();
    delete open;
    open = nullptr;
    lockC.unlock();
    // The requests and the base URLs go with the shared part: now, or when the last worker left running ends.
}

HttpTileSource::Shared::~Shared() {
    queue.removeAllElements(true);
    sent.removeAllElements(true);
    waiting.removeAllElements(true);
    for (String** p = baseUrls; p && *p; p++)
        delete *p;
    delete[] baseUrls;
}

void HttpTileSource::deleteWorker(HttpSourceThread* worker) {
    if (worker->pending) {
        sent.removeElement(worker->pending, true);
        worker->pending = nullptr;
    }
    delete worker;
}

void HttpTileSource::orderTiles(TileListener* orderer, TileKey** keys) {
    lockC.lock();
    bool any = false;
    for (; keys && *keys; keys++) {
        addToOpen((*keys)->x, (*keys)->y, (*keys)->z);
        any = true;
    }
    if (any)
        flush(orderer);
    lockC.unlock();
}

void HttpTileSource::orderTilesInArea(TileListener* orderer, int x0, int y0, int x1, int y1, int z) {
    lockC.lock();
    for (int x = x0; x < x1; x++)
        for (int y = y0; y < y1; y++)
            addToOpen(x, y, z);
    if (x0 < x1 && y0 < y1)
        flush(orderer);
    lockC.unlock();
}

void HttpTileSource::orderTile(TileListener* orderer, int x, int y, int z) {
    lockC.lock();
    addToOpen(x, y, z);
    flush(orderer);
    lockC.unlock();
}

bool HttpTileSource::isOrdered(int x, int y, int z) {
    bool found = false;
    lockA.lock();
    lockB.lock();
    const Vector* lists[] = {&queue, &sent, &waiting};
    for (const Vector* list : lists) {
        for (int i = 0; i < list->size() && !found; i++) {
            TileRequest* r = requestAt(*list, i);
            found = r->getZoom() == z && r->holds(x, y);
        }
    }
    found = found || shared->failedRecently(x, y, z, now());
    lockB.unlock();
    lockA.unlock();
    return found;
}

void HttpTileSource::addToOpen(int x, int y, int z) {
    if (isOrdered(x, y, z))
        return;
    if (open && open->getZoom() != z) {
        TileRequest* previous = open;
        open = nullptr;
        if (previous->tileCount() > 0)
            enqueue(previous);
        else
            delete previous;
    }
    if (!open) {
        open = new TileRequest(z, now());
        currentZoom = z;
    }
    open->addTile(x, y);
}

void HttpTileSource::flush(TileListener* orderer) {
    if (!open || open->tileCount() == 0)
        return;
    TileRequest* request = open;
    open = nullptr;
    request->setOrderer(orderer);
    enqueue(request);
}

void HttpTileSource::enqueue(TileRequest* request) {
    lockA.lock();
    queue.addElement(request);
    // Pruned at once, not only by a kick: while disabled or without base URLs every view update would queue one
    // more request for ever.
    prune();
    lockA.unlock();
    kick();
}

void HttpTileSource::onTrigger() {
    kick();
}

void HttpTileSource::kick() {
    if (!enabled || !hasBaseUrls)
        return;
    lockA.lock();
    // Checked again under the lock: a disable may have let the workers go since.
    if (!enabled) {
        lockA.unlock();
        return;
    }
    reapRetired();
    prune();
    HttpSourceThread* worker = nullptr;
    for (int i = 0; i < workers.size() && !worker; i++)
        if (!workers[i]->retired)
            worker = workers[i];
    if (!worker) {
        worker = new HttpSourceThread(shared, 1, maxTileBytes);
        workers.resize(workers.size() + 1, worker);
    }
    lockB.lock();
    bool work = queue.size() > 0 || waiting.size() > 0 || worker->pending;
    lockB.unlock();
    // A run that found nothing more is ending or has ended: wait for its end (it takes no lock on the way out),
    // then start it again. One that has not ended yet is started by a later kick.
    if (work && worker->idle && worker->join(STOP_WAIT_MS)) {
        worker->idle = false;
        worker->start();
        // A run needs lock A before it can end: a worker not running now was never made, and stays idle so that
        // the next kick starts it (taken for running, it would never be started again).
        if (!worker->isAlive())
            worker->idle = true;
    }
    lockA.unlock();
}

void HttpTileSource::reapRetired() {
    int keep = 0;
    for (int i = 0; i < workers.size(); i++) {
        HttpSourceThread* w = workers[i];
        if (w->retired && !w->isAlive()) {
            w->join(STOP_WAIT_MS);
            deleteWorker(w);
            continue;
        }
        workers[keep++] = w;
    }
    workers.resize(keep, nullptr);
}

void HttpTileSource::prune() {
    // The worker that the kick makes counts: without it the first batch would be dropped.
    int active = 0;
    for (int i = 0; i < workers.size(); i++)
        if (!workers[i]->retired)
            active++;
    if (active == 0)
        active = 1;
    int64_t t = now();
    while (queue.size() > active) {
        int oldest = 0;
        for (int i = 1; i < queue.size(); i++)
            if (requestAt(queue, i)->age(t) > requestAt(queue, oldest)->age(t))
                oldest = i;
        queue.removeElementAt(oldest, true);
    }
    int zoom = currentZoom;
    if (zoom < 0)
        return;
    for (int i = queue.size() - 1; i >= 0; i--)
        if (requestAt(queue, i)->getZoom() != zoom)
            queue.removeElementAt(i, true);
    lockB.lock();
    for (int i = waiting.size() - 1; i >= 0; i--)
        if (requestAt(waiting, i)->getZoom() != zoom)
            waiting.removeElementAt(i, true);
    lockB.unlock();
}

TileRequest* HttpTileSource::Shared::takeNext(HttpSourceThread* worker, bool& resend) {
    resend = false;
    TileRequest* r = nullptr;
    lockA.lock();
    if (worker->pending) {
        r = worker->pending;
        worker->pending = nullptr;
        resend = true;
    } else if (queue.size() > 0) {
        r = requestAt(queue, 0);
        queue.removeElementAt(0, false);
        sent.addElement(r);
    } else {
        int64_t t = now();
        lockB.lock();
        for (int i = 0; i < waiting.size() && !r; i++) {
            if (!requestAt(waiting, i)->isDue(t))
                continue;
            r = requestAt(waiting, i);
            waiting.removeElementAt(i, false);
            sent.addElement(r);
        }
        lockB.unlock();
    }
    if (r && worker->isStopRequested()) {
        worker->pending = r;
        r = nullptr;
    }
    if (!r)
        worker->idle = true;
    lockA.unlock();
    return r;
}

void HttpTileSource::Shared::endRun(HttpSourceThread* worker) {
    lockA.lock();
    worker->idle = true;
    lockA.unlock();
}

void HttpTileSource::Shared::finishSent(TileRequest* request) {
    lockA.lock();
    sent.removeElement(request, true);
    lockA.unlock();
}

int HttpTileSource::Shared::baseUrlsToTry(String* urls) {
    int n = 0;
    lockA.lock();
    int count = 0;
    while (baseUrls && baseUrls[count])
        count++;
    int preferred = preferredIndex;
    if (preferred >= 0 && preferred <= 3) {
        if (preferred < count)
            urls[n++] = *baseUrls[preferred];
    } else {
        for (; n < count && n < 4; n++)
            urls[n] = *baseUrls[n];
    }
    lockA.unlock();
    return n;
}

void HttpTileSource::setEnabled(bool on) {
    enabled = on;
    if (on) {
        kick();
        return;
    }
    lockA.lock();
    for (int i = 0; i < workers.size(); i++) {
        workers[i]->retired = true;
        workers[i]->requestStop();
    }
    queue.removeAllElements(true);
    lockB.lock();
    waiting.removeAllElements(true);
    lockB.unlock();
    lockA.unlock();
}

void HttpTileSource::setBaseUrls(String** list) {
    int count = 0;
    while (list && list[count])
        count++;
    String** copies = new String*[count + 1];
    for (int i = 0; i < count; i++)
        copies[i] = new String(*list[i]);
    copies[count] = nullptr;
    lockA.lock();
    String** old = shared->baseUrls;
    shared->baseUrls = copies;
    hasBaseUrls = count > 0;
    lockA.unlock();
    for (String** p = old; p && *p; p++)
        delete *p;
    delete[] old;
    kick();
}

void HttpTileSource::setPreferredIndex(int index) {
    if (index >= 0 && index <= 4)
        shared->preferredIndex = index;
}

void HttpTileSource::Shared::tileLoaded(TileRequest* request, Tile* tile) {
    TileListener* orderer = request->getOrderer();
    const bool wanted = source && orderer && orderer->wantsTile(tile->getKey());
    // Read again: the source may have gone while the orderer was asked.
    HttpTileSource* from = source;
    if (!from) {
        delete tile;
        return;
    }
    if (wanted) {
        const int x = tile->getX(), y = tile->getY(), z = tile->getZ();
        tile->addRef(true);
        // Refused (bytes that are no image): ordered again at once, the same bytes would come back.
        if (!orderer->tileArrived(from, tile))
            tileFailed(request, x, y, z);
        return;
    }
    logError(String(u"Ordere does not accept loaded tile (requested tile twice?): ").append(tile->keyText()));
    delete tile;
}

TileRequest* HttpTileSource::Shared::findWaiting(int z, TileListener* orderer, bool fallbackOnly) {
    for (int i = 0; i < waiting.size(); i++) {
        TileRequest* r = requestAt(waiting, i);
        if (r->getZoom() == z && r->getOrderer() == orderer && (!fallbackOnly || r->isFallback()))
            return r;
    }
    return nullptr;
}

void HttpTileSource::Shared::tileNotReady(TileRequest* request, int x, int y, int z, int delayMs) {
    int retries = request->getRetryCount() + 1;
    lockB.lock();
    TileRequest* r = findWaiting(z, request->getOrderer(), false);
    if (r) {
        r->addTile(x, y, delayMs);
        if (retries < r->getRetryCount())
            r->setRetryCount(retries);
    } else if (z >= 0) {
        r = new TileRequest(z, now());
        r->setOrderer(request->getOrderer());
        r->setRetryCount(retries);
        r->addTile(x, y, delayMs);
        waiting.addElement(r);
    }
    lockB.unlock();
}

void HttpTileSource::Shared::tileMissing(TileRequest* request, int x, int y, int z) {
    TileListener* orderer = request->getOrderer();
    TileKey parent(x / 2, y / 2, z - 1);
    if (!source || !orderer || !orderer->wantsTile(&parent))
        return;
    lockB.lock();
    TileRequest* r = findWaiting(z - 1, orderer, true);
    if (r) {
        r->addTile(parent.x, parent.y);
    } else if (z - 1 >= 0) {
        r = TileRequest::fallback(z - 1, z - 3, now());
        r->setOrderer(orderer);
        r->addTile(parent.x, parent.y);
        waiting.addElement(r);
    }
    lockB.unlock();
}

void HttpTileSource::Shared::tileFailed(TileRequest* request, int x, int y, int z) {
    const int64_t t = now();
    lockB.lock();
    if (failed.size() >= static_cast<size_t>(MAX_FAILED_TILES)) {
        for (auto it = failed.begin(); it != failed.end();)
            it = it->second <= t ? failed.erase(it) : std::next(it);
    }
    if (failed.size() >= static_cast<size_t>(MAX_FAILED_TILES)) {
        auto soonest = failed.begin();
        for (auto it = failed.begin(); it != failed.end(); ++it)
            if (it->second < soonest->second)
                soonest = it;
        failed.erase(soonest);
    }
    failed[std::make_tuple(x, y, z)] = t + FAILED_RETRY_MS;
    lockB.unlock();
}

bool HttpTileSource::Shared::failedRecently(int x, int y, int z, int64_t t) {
    auto it = failed.find(std::make_tuple(x, y, z));
    if (it == failed.end())
        return false;
    if (it->second > t)
        return true;
    failed.erase(it);
    return false;
}

int HttpTileSource::queuedCount() {
    lockA.lock();
    int n = queue.size();
    lockA.unlock();
    return n;
}

int HttpTileSource::sentCount() {
    lockA.lock();
    int n = sent.size();
    lockA.unlock();
    return n;
}

int HttpTileSource::waitingCount() {
    lockB.lock();
    int n = waiting.size();
    lockB.unlock();
    return n;
}
