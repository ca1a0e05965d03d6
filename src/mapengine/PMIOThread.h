// The "PMIO" thread: loads map areas from the store, coarse detail first, and commits maps after they were fed.
#pragma once

#include <atomic>
#include <vector>

#include "mbase/Mutex.h"
#include "mbase/Runnable.h"
#include "mutil/Listener.h"
#include "mutil/MsgPipe.h"

class MapAreaRequest;
class PersistentPMap;
class Request;
class Thread;

// Commands, served in order: 0 load (a request whose userData[0] is its MapAreaRequest), 1 commit a map, 2 commit
// a map and lower pendingCommits, -1 end. Requests handed to watchRequest and addRequest carry their map in
// userData[0]; the command they become (1 or 2) is kept in userData[3]. Maps must outlive their queued commands.
class PMIOThread : public Runnable, public Listener {
public:
    // Starts the thread.
    PMIOThread();
    // Ends the thread (waiting at most 5 s), leaves the requests still watched, and fails the loads left in the pipe
    // and drops their references.
    ~PMIOThread() override;

    bool instanceof(int classId) const override;
    void run() override;

    // Takes a reference on area and on request and queues the load.
    void load(MapAreaRequest* area, Request* request);
    // The map in request's userData[0] is committed once the request is processed successfully.
    void watchRequest(Request* request);
    // The same, counted in pendingCommits until that commit has run (or the request has failed).
    void addRequest(Request* request);
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Ends the thread, waiting at most milliseconds; true when it no longer runs.
    bool stop(int milliseconds);
    int getPendingCommits();

    // The pause that lets commands for one map gather (50 ms unless set; tests set 0).
    static void setGatherPause(int milliseconds) { gatherPause.store(milliseconds); }

    PMIOThread(const PMIOThread&) = delete;
    PMIOThread& operator=(const PMIOThread&) = delete;

private:
    void register_(Request* request, int command);
    void serveLoads(Request* first);
    void serveCommits(PersistentPMap* map, int counted);
    static void pause();

    static std::atomic<int> gatherPause;
    // Taken inside a request's listener lock (notification), never the other way round: register_ joins the
    // request's listeners only after leaving it.
    Mutex lock;
    std::atomic<int> pendingCommits{0};
    // Requests registered and not yet notified, each holding a reference of ours.
    std::vector<Request*> watched;
    MsgPipe pipe;
    Thread* thread;
};
