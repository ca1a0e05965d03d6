// The "PMIO" thread: loads map areas from the store, coarse detail first, and commits maps after they were fed.
#include "mapengine/PMIOThread.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mapengine/PersistentPMap.h"
#include "mbase/ClassIds.h"
#include "mbase/Thread.h"
#include "mutil/MsgPipeCommand.h"
#include "mutil/Request.h"
#include "protocol/MapAreaRequest.h"

namespace {

constexpr int LOAD = 0;
constexpr int COMMIT = 1;
constexpr int COUNTED_COMMIT = 2;
constexpr int END = -1;
constexpr int SPARE = 3;

MapAreaRequest* areaOf(Request* request) { return reinterpret_cast<MapAreaRequest*>(request->userData[0]); }

}  // namespace

std::atomic<int> PMIOThread::gatherPause{50};

PMIOThread::PMIOThread() : thread(new Thread(this, String("PMIO"))) { thread->start(); }

PMIOThread::~PMIOThread() {
    stop(5000);
    delete thread;
    // A request answered later must not call this thread any more; one being told now is waited for by
    // setListener and then finds itself no longer watched.
    lock.lock();
    std::vector<Request*> left;
    left.swap(watched);
    lock.unlock();
    for (Request* request : left) {
        request->setListener(this, false);
        request->release();
    }
    // What the thread never served still holds its references.
    for (;;) {
        MsgPipeCommand* c = pipe.lockAndPeek();
        if (!c) {
            pipe.unlock();
            break;
        }
        c = pipe.pop();
        pipe.unlock();
        if (c->cmd == LOAD) {
            // Never served: its waiters learn it, and a request must be processed before it may be freed.
            Request* request = reinterpret_cast<Request*>(c->arg1);
            areaOf(request)->release();
            request->setProcessed(-1, nullptr);
            request->release();
        }
        delete c;
    }
}

bool PMIOThread::instanceof(int classId) const {
    return Runnable::instanceof(classId) || Listener::instanceof(classId);
}

void PMIOThread::pause() {
    int ms = gatherPause.load();
    if (ms > 0)
        Thread::sleep(ms);
}

void PMIOThread::load(MapAreaRequest* area, Request* request) {
    area->addRef();
    request->addRef();
    request->userData[0] = reinterpret_cast<MWORD>(area);
    pipe.push(LOAD, 0, reinterpret_cast<MWORD>(request), 0);
}

void PMIOThread::register_(Request* request, int command) {
    lock.lock();
    request->addRef();
    request->userData[SPARE] = command;
    watched.push_back(request);
    if (command == COUNTED_COMMIT)
        ++pendingCommits;
    lock.unlock();
    request->setListener(this, true);
}

void PMIOThread::watchRequest(Request* request) { register_(request, COMMIT); }

void PMIOThread::addRequest(Request* request) { register_(request, COUNTED_COMMIT); }

int PMIOThread::notification(ListenerSupport* source, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) {
    Request* request = static_cast<Request*>(source);
    lock.lock();
    auto at = std::find(watched.begin(), watched.end(), request);
    bool mine = at != watched.end();
    if (mine) {
        watched.erase(at);
        int command = static_cast<int>(request->userData[SPARE]);
        if (request->status == 0) {
            pipe.push(command, 0, request->userData[0], 0);
        } else if (command == COUNTED_COMMIT) {
            // No commit follows a failed request: counted on, it would hold off compaction and trimming for good.
            --pendingCommits;
        }
    }
    lock.unlock();
    // The destructor took it over: it leaves the request and drops our reference.
    if (!mine)
        return 0;
    request->setListener(this, false);
    // The request's creator still holds it while it tells its listeners.
    request->release();
    return 0;
}

bool PMIOThread::stop(int milliseconds) {
    if (!thread->isAlive())
        return true;
    pipe.push(END, 0, 0, 0);
    thread->join(milliseconds);
    return !thread->isAlive();
}

int PMIOThread::getPendingCommits() {
    lock.lock();
    int n = pendingCommits;
    lock.unlock();
    return n;
}

void PMIOThread::run() {
    for (;;) {
        MsgPipeCommand* c = pipe.pop();
        if (!c)
            return;
        int cmd = c->cmd;
        MWORD arg = c->arg1;
        delete c;
        if (cmd == END)
            return;
        if (cmd == LOAD)
            serveLoads(reinterpret_cast<Request*>(arg));
        else if (cmd == COMMIT || cmd == COUNTED_COMMIT)
            serveCommits(reinterpret_cast<PersistentPMap*>(arg), cmd == COUNTED_COMMIT ? 1 : 0);
    }
}

void PMIOThread::serveLoads(Request* first) {
    pause();
    std::vector<Request*> requests = {first};
    VLKPMap* base = areaOf(first)->map;
    for (;;) {
        MsgPipeCommand* next = pipe.lockAndPeek();
        if (!next || next->cmd != LOAD || areaOf(reinterpret_cast<Request*>(next->arg1))->map != base) {
            pipe.unlock();
            break;
        }
        next = pipe.pop();
        pipe.unlock();
        requests.push_back(reinterpret_cast<Request*>(next->arg1));
        delete next;
    }
    PersistentPMap* map = base && base->instanceof(PersistentPMap::OID_PERSISTENTPMAP) ? static_cast<PersistentPMap*>(base) : nullptr;
    if (map) {
        // The session's reader may describe the map anew meanwhile: its sizes are read under the map's lock.
        map->mapLock.lock();
        int64_t t = map->rasterWidth > map->rasterHeight ? map->rasterWidth : map->rasterHeight;
        const int layerCount = map->layerCount;
        map->mapLock.unlock();
        // Each pass loads cells down to a quarter of the previous size limit: large features first.
        for (;;) {
            bool finer = false;
            for (Request* request : requests) {
                MapAreaRequest* a = areaOf(request);
                std::vector<int> pairs;
                for (int i = 0; i < a->layerCount && i < layerCount; ++i) {
                    if (!a->wanted[i])
                        continue;
                    int64_t own = int64_t(a->levels[i]) * a->metresPerPixel;
                    finer = finer || own < t;
                    int64_t limit = own > t ? own : t;
                    pairs.push_back(i);
                    pairs.push_back(static_cast<int>(limit > 0x7FFFFFFF ? 0x7FFFFFFF : limit));
                }
                map->queueArea(a->x, a->y, a->width, a->height, pairs.data(),
                               static_cast<int>(pairs.size() / 2));
            }
            map->loadQueued();
            map->notifyListeners(0, 0, 0, -1, 0, 0);
            // A limit of 0 loads every level: there is nothing finer to come.
            if (!finer || t == 0)
                break;
            t /= 4;
        }
    }
    for (Request* request : requests) {
        MapAreaRequest* a = areaOf(request);
        request->setProcessed(0, nullptr);
        a->release();
        request->release();
    }
}

void PMIOThread::serveCommits(PersistentPMap* map, int counted) {
    pause();
    for (;;) {
        MsgPipeCommand* next = pipe.lockAndPeek();
        if (!next || (next->cmd != COMMIT && next->cmd != COUNTED_COMMIT) ||
            reinterpret_cast<PersistentPMap*>(next->arg1) != map) {
            pipe.unlock();
            break;
        }
        next = pipe.pop();
        pipe.unlock();
        if (next->cmd == COUNTED_COMMIT)
            ++counted;
        delete next;
    }
    map->commit();
    if (counted == 0)
        return;
    lock.lock();
    pendingCommits -= counted;
    lock.unlock();
}
