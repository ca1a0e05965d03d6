// The phone's approximate position without GPS: the serving cell's identity from the radio layer, looked up at the
// tracking web service, delivered to a target. One for the process; a lookup in the cell asked last answers from
// its cache.
#pragma once

#include <condition_variable>
#include <mutex>

#include "app/CellPositionTarget.h"
#include "platform/phone/Radio.h"

class CellTowerLocator {
public:
    CellTowerLocator() = default;
    // De-initialises the radio layer and waits for a lookup under way, which the tracking client's time-outs bound.
    ~CellTowerLocator();

    // The process's locator.
    static CellTowerLocator& instance();

    // With enable: remembers target and asks the radio layer (opened on the first call) for the serving cell; the
    // answer arrives on the layer's thread; a layer that cannot be opened tells target that no position comes.
    // Without: the next answer is looked up again, nothing else.
    void start(CellPositionTarget* target, bool enable);
    // Nothing more reaches target; a delivery under way has ended when this returns.
    void forget(CellPositionTarget* target);

    // The radio layer's answer: the cache again for the cell asked last, else a lookup of the new cell.
    void onCellTowerInfo(int mcc, int mnc, int lac, int cid);
    // Asks the tracking service for the cell's position; a position of two non-zero coordinates becomes the cache.
    // The answer goes to the target, zeros for a cell the service does not know, which is then forgotten like a
    // cell the service could not be asked for (that tells the target that no position comes): the next request asks
    // again.
    void lookup(int cid, int lac, int mnc, int mcc);
    // latitude and longitude in degrees.
    void deliver(double latitude, double longitude);

    bool isRequestPending();

    CellTowerLocator(const CellTowerLocator&) = delete;
    CellTowerLocator& operator=(const CellTowerLocator&) = delete;

private:
    static void radioResult(const plat::CellTowerInfo& info, MWORD user);

    // Guards every field below: the radio thread and the UI thread both reach them.
    std::mutex lock;
    std::condition_variable idle;
    CellPositionTarget* target = nullptr;
    bool requestPending = false;
    plat::RadioHandle radio = 0;
    // Answers being handled on the radio thread.
    int busy = 0;
    // The cell asked last, while lastCellKnown: any area code and cell id the radio gives can be a real cell's.
    bool lastCellKnown = false;
    int lastLac = 0;
    int lastCid = 0;
    // The last non-zero answer, in degrees.
    double cachedLatitude = 0.0;
    double cachedLongitude = 0.0;
};
