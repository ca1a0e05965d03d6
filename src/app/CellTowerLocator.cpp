// The phone's approximate position from the serving cell and the tracking web service.
#include "app/CellTowerLocator.h"

#include "pelox/CellTower.h"
#include "pelox/TrackerServiceProxy.h"

namespace {

constexpr int RADIO_PORT = 1;
// The map's positions are minutes of arc; the service answers degrees.
constexpr double MINUTES_PER_DEGREE = 60.0;

}  // namespace

CellTowerLocator::~CellTowerLocator()
{
    std::unique_lock<std::mutex> held(lock);
    const plat::RadioHandle open = radio;
    radio = 0;
    target = nullptr;
    held.unlock();
    if (open)
        plat::radioDeinitialize(open);
    held.lock();
    idle.wait(held, [this] { return busy == 0; });
}

CellTowerLocator& CellTowerLocator::instance()
{
    // Lives as long as the process: the radio layer's thread may answer until the very end.
    static CellTowerLocator* locator = new CellTowerLocator;
    return *locator;
}

void CellTowerLocator::start(CellPositionTarget* newTarget, bool enable)
{
    std::unique_lock<std::mutex> held(lock);
    target = newTarget;
    requestPending = enable;
    if (!enable) {
        lastCellKnown = false;
        return;
    }
    if (!radio && plat::radioInitialize(RADIO_PORT, radioResult, plat::RADIO_NOTIFY_ALL,
                                        reinterpret_cast<MWORD>(this), radio) != 0) {
        radio = 0;
        requestPending = false;
        if (target)
            target->cellPositionUnavailable();
        return;
    }
    const plat::RadioHandle asked = radio;
    held.unlock();
    if (plat::radioGetCellTowerInfo(asked) == 0)
        return;
    // No answer comes for a cell that could not be read: the look-up has failed.
    held.lock();
    requestPending = false;
    if (target)
        target->cellPositionUnavailable();
}

void CellTowerLocator::forget(CellPositionTarget* gone)
{
    std::lock_guard<std::mutex> held(lock);
    if (target == gone)
        target = nullptr;
}

void CellTowerLocator::radioResult(const plat::CellTowerInfo& info, MWORD user)
{
    CellTowerLocator* locator = reinterpret_cast<CellTowerLocator*>(user);
    {
        std::lock_guard<std::mutex> held(locator->lock);
        if (!locator->radio)
            return;
        locator->busy++;
    }
    locator->onCellTowerInfo((int)info.mcc, (int)info.mnc, (int)info.lac, (int)info.cid);
    std::lock_guard<std::mutex> held(locator->lock);
    locator->busy--;
    locator->idle.notify_all();
}

void CellTowerLocator::onCellTowerInfo(int mcc, int mnc, int lac, int cid)
{
    std::unique_lock<std::mutex> held(lock);
    if (lastCellKnown && lac == lastLac && cid == lastCid) {
        const double latitude = cachedLatitude, longitude = cachedLongitude;
        held.unlock();
        deliver(latitude, longitude);
        return;
    }
    lastCellKnown = true;
    lastLac = lac;
    lastCid = cid;
    held.unlock();
    lookup(cid, lac, mnc, mcc);
}

void CellTowerLocator::lookup(int cid, int lac, int mnc, int mcc)
{
    CellTower tower;
    TrackerServiceProxy client(nullptr);
    if (client.RetrieveCellTower(mcc, mnc, lac, cid, tower) != TrackerServiceProxy::STATUS_OK) {
        // Without an answer this cell has no position yet: the cache belongs to another cell.
        std::lock_guard<std::mutex> held(lock);
        lastCellKnown = false;
        requestPending = false;
        if (target)
            target->cellPositionUnavailable();
        return;
    }
    {
        std::lock_guard<std::mutex> held(lock);
        if (tower.latitude != 0.0 && tower.longitude != 0.0) {
            cachedLatitude = tower.latitude;
            cachedLongitude = tower.longitude;
        } else {
            // The cache still holds the cell asked before: this cell is asked again next time.
            lastCellKnown = false;
        }
    }
    deliver(tower.latitude, tower.longitude);
}

void CellTowerLocator::deliver(double latitude, double longitude)
{
    std::lock_guard<std::mutex> held(lock);
    requestPending = false;
    if (target)
        target->cellPositionFound(latitude * MINUTES_PER_DEGREE, longitude * MINUTES_PER_DEGREE);
}

bool CellTowerLocator::isRequestPending()
{
    std::lock_guard<std::mutex> held(lock);
    return requestPending;
}
