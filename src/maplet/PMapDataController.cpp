// The data controller of a map kept in the device's map store: areas come from the service and the store together.
#include "maplet/PMapDataController.h"

#include <algorithm>
#include <climits>

#include "mapengine/PMIOThread.h"
#include "mapengine/PersistentPMap.h"
#include "maplet/MapletClassIds.h"
#include "maplet/SessionHolder.h"
#include "mutil/Request.h"
#include "protocol/MSession.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/Session.h"

namespace {

// Class id by which notification tells canvas events from the completion of a request half.
constexpr int OID_MAPCANVAS = 351;

}  // namespace

PMapDataController::PMapDataController(SessionHolder* session, PMIOThread* pmio, int64_t highMark, int64_t lowMark,
                                       int64_t memoryLimit, int64_t diskHigh, int64_t diskLow,
                                       int64_t compactLimit)
    : MapDataController(session, highMark, lowMark, memoryLimit), pmio(pmio), diskHigh(diskHigh), diskLow(diskLow),
      compactLimit(compactLimit)
{
}

// A second detach after a subclass's own is harmless: it finds joins empty.
PMapDataController::~PMapDataController() { detach(); }

void PMapDataController::detach()
{
    // The extra references keep each half valid after the unlock, since notification may finish a
    // pair and release its halves before the loop below reaches them.
    joinLock.lock();
    std::vector<Request*> halves;
    for (Join* j : joins) {
        for (Request* half : j->halves) {
            half->addRef();
            halves.push_back(half);
        }
    }
    joinLock.unlock();
    // Leaving a request's listeners waits for a completion being told right now.
    for (Request* half : halves)
        half->setListener(this, false);
    // Only pairs that notification has not finished meanwhile are still here; the swap makes this
    // thread their sole owner.
    joinLock.lock();
    std::vector<Join*> left;
    left.swap(joins);
    joinLock.unlock();
    for (Join* j : left) {
        if (!j->parent->isProcessed())
            j->parent->setProcessed(-1, nullptr);
        for (Request* half : j->halves)
            half->release();
        j->parent->release();
        delete j;
    }
    for (Request* half : halves)
        half->release();
}

bool PMapDataController::instanceof(int classId) const
{
    return classId == OID_PMAPDATACONTROLLER || MapDataController::instanceof(classId);
}

int PMapDataController::notification(ListenerSupport* source, MWORD code, MWORD w2, MWORD w3, MWORD w4, MWORD w5,
                                     MWORD w6)
{
    if (source->instanceof(OID_MAPCANVAS))
        return MapDataController::notification(source, code, w2, w3, w4, w5, w6);
    // Every source that is not a canvas is taken to be a half made by sendAreaRequest, with its
    // pair in userData[1].
    Request* half = static_cast<Request*>(source);
    joinLock.lock();
    Join* j = reinterpret_cast<Join*>(half->userData[1]);
    // The pointer is looked up by value before it is dereferenced, because detach may already have
    // taken and deleted the pair. The first answer lowers waiting from 2 to 1 and returns; the
    // second reaches 0 and finishes the pair.
    auto at = std::find(joins.begin(), joins.end(), j);
    if (at == joins.end() || --j->waiting > 0) {
        joinLock.unlock();
        return 0;
    }
    joins.erase(at);
    joinLock.unlock();
    // A parent completed elsewhere keeps its status. Otherwise statuses 0 and -1 give -1, and two
    // zeros give 0.
    if (!j->parent->isProcessed())
        j->parent->setProcessed(j->halves[0]->status + j->halves[1]->status, nullptr);
    // The half being told is kept alive by its completer until its listeners are done.
    for (Request* h : j->halves)
        h->release();
    j->parent->release();
    delete j;
    return 0;
}

void PMapDataController::sendAreaRequest(MapAreaRequest* area, Request* request)
{
    // The pair keeps its own reference: the scheduler drops a farther band's request before its answers come.
    if (request)
        request->addRef();
    // Without a caller's request the pair makes its own parent, so completion needs no null case.
    Join* j = new Join{request ? request : new Request(), {new Request(), new Request()}, 2};
    Request* service = j->halves[0];
    Request* device = j->halves[1];
    service->userData[1] = reinterpret_cast<MWORD>(j);
    device->userData[1] = reinterpret_cast<MWORD>(j);
    // The pair is listed and both listeners are set before anything is sent, as an answer that
    // found no pair would be ignored and the parent would never complete.
    joinLock.lock();
    joins.push_back(j);
    joinLock.unlock();
    service->setListener(this, true);
    device->setListener(this, true);
    // A successful answer has the store committed.
    if (area->map->instanceof(PersistentPMap::OID_PERSISTENTPMAP)) {
        service->userData[0] = reinterpret_cast<MWORD>(area->map);
        pmio->watchRequest(service);
    }
    MapDataController::sendAreaRequest(area, service);
    // The service may have answered by now, but the pair waits for both halves, so its reference
    // still holds device. The pair is not touched after this call, which may lead to its deletion.
    pmio->load(area, device);
}

// Returns true only when a release of layers was sent to the service; dropping cached objects or
// compacting alone still gives false.
bool PMapDataController::trimCache(VLKPMap* base)
{
    if (!base->instanceof(PersistentPMap::OID_PERSISTENTPMAP))
        return MapDataController::trimCache(base);
    PersistentPMap* map = static_cast<PersistentPMap*>(base);
    map->mapLock.lock();
    int n = map->layerCount;
    // At least one element, so data() can be passed even for a map without layers.
    std::vector<int64_t> bytes(n > 0 ? n : 1);
    std::vector<unsigned char> flags(n > 0 ? n : 1, 0);
    map->updateBenchmarks();
    map->storeLock.lock();
    int64_t storeFree = map->storeFreeBytes;
    map->storeLock.unlock();
    bool pending = pmio->getPendingCommits() > 0;
    // Compaction takes the place of the memory trim in this pass, and waits while commits are
    // pending.
    bool compactNow = compactLimit > 0 && storeFree > compactLimit && !pending;
    int dropped = 0;
    if (!compactNow && n > 0) {
        int64_t free = 0;
        int64_t used = map->getPoolSize(&free);
        bool force = memoryIsShort(used);
        int64_t target = force || lowMark < 0 ? 0 : lowMark.load();
        // With highMark 100, lowMark 60, used 120 and free 30, the 90 live bytes exceed 60 and
        // layers are chosen. With free 70 only 50 are live, so nothing is dropped.
        if (((highMark >= 0 && used >= highMark) || force) && used - free > target) {
            for (int i = 0; i < n; ++i)
                bytes[i] = map->VLKPMap::getStoredBytes(i);
            dropped = chooseLayers(map->benchmarks, bytes.data(), n, used - free, target, flags.data());
            for (int i = 0; i < n; ++i) {
                if (flags[i])
                    map->clearCache(i);
            }
        }
    }
    map->mapLock.unlock();
    // Both take the map's locks in their own order (the commit lock first; the collector is joined).
    if (compactNow)
        map->compact(highMark > INT_MAX ? INT_MAX : static_cast<int>(highMark.load()));
    if (dropped > 0)
        map->startGC();

    // The map was unlocked in between, so the store sizes are read afresh and the layer count is
    // compared with n, for which bytes and flags were sized.
    map->mapLock.lock();
    map->storeLock.lock();
    int64_t inUse = map->storeSize - map->storeFreeBytes;
    map->storeLock.unlock();
    // A store of 500 bytes with 80 free has 420 in use: with diskHigh 400 and diskLow 300, layers
    // are chosen to bring 420 down to 300. Use equal to diskHigh does not start a release.
    if (diskHigh < 0 || inUse <= diskHigh || inUse <= diskLow || pending || n == 0 || n != map->layerCount ||
        !map->storedBenchmarks) {
        map->mapLock.unlock();
        return false;
    }
    std::fill(flags.begin(), flags.end(), 0);
    for (int i = 0; i < n; ++i)
        bytes[i] = map->getStoredBytes(i);
    int chosen = chooseLayers(map->storedBenchmarks, bytes.data(), n, inUse, diskLow, flags.data());
    map->mapLock.unlock();
    if (chosen == 0)
        return false;
    // Held until the request is sent, so a close on another thread cannot take the session and
    // client away in between.
    session->lock.lock();
    MCLIENT::MSession* client = session->getClient();
    Session* s = session->getSession();
    // Layers are released only over a working session; otherwise the stored data stays as it is.
    bool usable = client && s && s->getState() == Session::STATE_OK;
    if (usable) {
        Request* release = new Request();
        release->userData[0] = reinterpret_cast<MWORD>(map);
        // Handed to the PMIO thread before it is sent, so that the answer cannot come first.
        pmio->addRequest(release);
        client->releaseLayers(map, flags.data(), n, release);
        release->release();
    }
    session->lock.unlock();
    return usable;
}
