// The data controller of a map kept in the device's map store: areas come from the service and the store together.
#pragma once

#include <atomic>

#include <cstdint>
#include <vector>

#include "maplet/MapDataController.h"

class PMIOThread;

// Each area request goes to the service and to the store (through the PMIO thread) in parallel; the caller's
// request completes when both have answered, with the sum of their statuses. Trimming drops the cached objects
// of the least used layers, compacts the store when it holds much free space, and releases layers from the
// device when the store grows beyond diskHigh.
//
// Locks: joinLock (the pending pairs) is taken alone; completions arrive on the protocol's and the PMIO
// threads.
class PMapDataController : public MapDataController {
public:
    // pmio is not owned; diskHigh and diskLow: store bytes in use at which, and down to which, layers are
    // dropped from the device; compactLimit: free store bytes above which the store is compacted. Negative
    // marks (and a compactLimit of 0) set no limit.
    PMapDataController(SessionHolder* session, PMIOThread* pmio, int64_t highMark, int64_t lowMark,
                       int64_t memoryLimit, int64_t diskHigh, int64_t diskLow, int64_t compactLimit);
    // Leaves the requests still pending; their callers' requests complete with -1.
    ~PMapDataController() override;

    bool instanceof(int classId) const override;
    // Canvas events as the base handles them; anything else is the completion of one half of an area request.
    int notification(ListenerSupport* source, MWORD code, MWORD w2, MWORD w3, MWORD w4, MWORD w5,
                     MWORD w6) override;
    bool trimCache(VLKPMap* map) override;
    void sendAreaRequest(MapAreaRequest* area, Request* request) override;

    // Replace the disk marks of the constructor; the store threads read them at any time.
    void setDiskHigh(int64_t bytes) { diskHigh = bytes; }
    void setDiskLow(int64_t bytes) { diskLow = bytes; }
    void setCompactLimit(int64_t bytes) { compactLimit = bytes; }
    int64_t getDiskHigh() const { return diskHigh; }
    int64_t getDiskLow() const { return diskLow; }
    int64_t getCompactLimit() const { return compactLimit; }

    PMapDataController(const PMapDataController&) = delete;
    PMapDataController& operator=(const PMapDataController&) = delete;

protected:
    // Leaves the pending requests (waiting for a completion being told) and completes their callers' requests
    // with -1. A subclass calls it first in its own destructor, so no completion reaches a half-destroyed object.
    void detach();

private:
    // The caller's request (or one of its own) and its two halves: the service's answer and the store's load.
    // The pair holds a reference on each.
    struct Join {
        Request* parent;
        Request* halves[2];
        int waiting;
    };

    PMIOThread* pmio;
    std::atomic<int64_t> diskHigh;
    std::atomic<int64_t> diskLow;
    std::atomic<int64_t> compactLimit;
    Mutex joinLock;
    std::vector<Join*> joins;
};
