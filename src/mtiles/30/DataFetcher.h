// A small pool of download threads that fetch URLs into memory, retry answers reporting a failure, and tell a
// listener the outcome. Nothing starts it; the client only shuts down an instance that is not there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/TriggerClient.h"

class DataFetcherJob;
class DataFetcherListener;
class DataFetcherThread;
class Trigger;

class DataFetcher : public Object, public TriggerClient {
public:
    static constexpr const MCHAR* REGISTRY_NAME = u"DataFetcherSingleton";
    // A body shorter than this may be the server's report of a failure.
    static constexpr int SHORT_BODY = 100;
    // Attempts of a job whose answers stay short.
    static constexpr int MAX_ATTEMPTS = 9;
    // Wait before a job whose answer contained "FAIL" is tried again.
    static constexpr int RETRY_DELAY = 1200;
    static constexpr int FIRST_BLOCK = 4096;
    // A body beyond this size ends its job as failed instead of growing the block further.
    static constexpr int MAX_BODY = 64 * 1024 * 1024;
    static constexpr int DEFAULT_CONNECT_TIMEOUT = 15000;
    static constexpr int DEFAULT_READ_TIMEOUT = 30000;
    // The limit on one download from connect to the body's last byte: a server trickling its answer holds no
    // worker longer.
    static constexpr int DEFAULT_EXCHANGE_TIMEOUT = 60000;
    // The longest a stop waits for each worker.
    static constexpr int STOP_WAIT_MS = 5000;

    DataFetcher();
    // Stops the workers that still run and deletes every job (the registry's own teardown may get here). A worker
    // that does not stop in time (logged) is left with the shared part and the jobs: it ends at its next step and
    // deletes them and itself.
    ~DataFetcher() override;

    bool instanceof(int id) const override;

    // The registered instance, or a new one (not started) registered under REGISTRY_NAME.
    static DataFetcher* getInstance();
    // When an instance is registered: shuts it down and deletes it (keeps it, logged, while a worker that would not
    // stop may still use it). Otherwise nothing.
    static void shutdownInstance();

    // Creates workers up to the worker count, starts them, then registers with trigger (not owned; may be null).
    void start(Trigger* trigger);
    // n >= 1; other values are ignored. Takes effect at the next start.
    void setWorkerCount(int n);
    // Time-outs (milliseconds, 0 none) of the workers' connections, the exchange one over a whole download; take
    // effect at the next start.
    void setTimeouts(int connectMs, int readMs, int exchangeMs = DEFAULT_EXCHANGE_TIMEOUT);

    // Queues url; its bytes go to *holder (allocated with mbaseMalloc, the holder's owner frees them) and its
    // outcome to listener. A URL already waiting or running is not queued again: listener hears ALREADY_QUEUED.
    void enqueue(const String& url, unsigned char** holder, DataFetcherListener* listener);

    int pendingCount();
    // 1 - (pending + running) / total; 1.0 while the total is 0.
    double progress();
    // The finished count becomes 0, pending jobs are deleted, the total becomes the number of running jobs.
    void resetProgress();

    // Interval 1000 ms; the firing wakes every worker while jobs are pending.
    int getInterval() override { return 1000; }
    void onTrigger() override;

    // Stops and deletes every worker, unregisters from the trigger, deletes the jobs and leaves the registry. A
    // worker that does not stop within STOP_WAIT_MS is left running with its job; from then on nobody is told.
    void shutdown();
    // True when a stop gave up on a worker that may still use this pool.
    bool hasLeftWorkers();

private:
    friend class DataFetcherThread;

    // What the workers use: the job lists, their lock and the finished count. A worker that a deleted pool had to
    // leave running goes on with it alone, tells nobody, and frees it with the jobs left in it when it ends.
    class Shared {
    public:
        Shared() : pending(10), running(10) {}
        // Deletes the jobs still listed.
        ~Shared();
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        // The first due job from the end of the pending list, moved to the running list; null when none is due.
        DataFetcherJob* takeJob();
        // Puts a running job back at the end of the pending list.
        void retry(DataFetcherJob* job);
        // Counts the job finished, drops it from the running list, deletes the job, then tells its listener. With
        // kept the block goes to the job's holder, if any; otherwise it is freed. After a stop gave up on a worker
        // the holder and the listener are left alone (their owners may be gone).
        void endJob(DataFetcherJob* job, int code, int value, unsigned char* block, bool kept);
        // The last step of a worker's run: marks it ended under the lock, so that a pool being deleted knows
        // whether the run still goes on.
        void endRun(DataFetcherThread* worker);

        Mutex lock;
        Vector pending;
        Vector running;
        int finished = 0;
        // Set under the lock when a stop gives up on a worker: from then on nobody is told.
        bool quiet = false;
    };

    void wakeAll();
    // Stops, joins and deletes the workers, last first; one that does not stop in time is kept in leftWorkers.
    void stopWorkers();
    static void deleteJobs(Vector& jobs);

    std::shared_ptr<Shared> shared;
    Mutex& lock;
    Vector& pending;
    Vector& running;
    std::vector<DataFetcherThread*> workers;
    // Workers a stop gave up on: they may still use this pool and their jobs.
    std::vector<DataFetcherThread*> leftWorkers;
    int workerCount = 3;
    int total = 0;
    Trigger* trigger = nullptr;
    std::atomic<bool> shuttingDown{false};
    int connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    int readTimeout = DEFAULT_READ_TIMEOUT;
    int exchangeTimeout = DEFAULT_EXCHANGE_TIMEOUT;
};
