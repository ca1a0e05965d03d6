// The download pool: its job lists and counters under one lock, the registry instance, start and shutdown.
#include "mtiles/30/DataFetcher.h"

#include "mbase/GlobalContext.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/System.h"
#include "mtiles/30/DataFetcherJob.h"
#include "mtiles/30/DataFetcherListener.h"
#include "mtiles/30/DataFetcherThread.h"
#include "mtiles/30/TileClassIds.h"
#include "mutil/Trigger.h"

namespace {

void logError(const String& text) { Log::getLog()->log(text, 4); }

}  // namespace

DataFetcher::DataFetcher()
    : shared(std::make_shared<Shared>()), lock(shared->lock), pending(shared->pending), running(shared->running) {}

DataFetcher::~DataFetcher() {
    shuttingDown = true;
    stopWorkers();
    if (trigger)
        trigger->registerClient(this, false);
    // A pool kept for its workers is deleted only by its owner's own teardown: the workers that end in time go
    // with it.
    for (DataFetcherThread* worker : leftWorkers) {
        const bool ended = worker->join(STOP_WAIT_MS);
        // Decided under the lock, which a run takes once more as its last step.
        lock.lock();
        const bool runs = !ended && !worker->ended;
        if (runs)
            worker->setAutoDelete(true);
        lock.unlock();
        if (runs) {
            // It goes on with the shared part alone and deletes itself when its run ends.
            logError(String("DataFetcher: deleted while its worker still runs: ") + worker->getName());
            continue;
        }
        delete worker;
    }
    leftWorkers.clear();
    // The jobs go with the shared part: now, or when the last worker left running ends.
}

DataFetcher::Shared::~Shared() {
    deleteJobs(pending);
    deleteJobs(running);
}

bool DataFetcher::instanceof(int id) const {
    return id == OID_DATAFETCHER || TriggerClient::instanceof(id);
}

DataFetcher* DataFetcher::getInstance() {
    GlobalContext* context = GlobalContext::getInstance();
    if (!context)
        return nullptr;
    context->globalLock.lock();
    DataFetcher* fetcher = static_cast<DataFetcher*>(GlobalContext::getObject(String(REGISTRY_NAME)));
    if (!fetcher) {
        fetcher = new DataFetcher();
        GlobalContext::putObject(new String(REGISTRY_NAME), fetcher);
    }
    context->globalLock.unlock();
    return fetcher;
}

void DataFetcher::shutdownInstance() {
    DataFetcher* fetcher = static_cast<DataFetcher*>(GlobalContext::getObject(String(REGISTRY_NAME)));
    if (!fetcher)
        return;
    fetcher->shutdown();
    if (fetcher->hasLeftWorkers()) {
        logError(String("DataFetcher: kept, a worker may still use it"));
        return;
    }
    delete fetcher;
}

void DataFetcher::start(Trigger* t) {
    lock.lock();
    while (static_cast<int>(workers.size()) < workerCount) {
        DataFetcherThread* worker =
            new DataFetcherThread(shared, static_cast<int>(workers.size()) + 1, connectTimeout, readTimeout,
                                  exchangeTimeout);
        workers.push_back(worker);
        worker->start();
    }
    lock.unlock();
    if (t && !trigger) {
        trigger = t;
        t->registerClient(this, true);
    }
}

void DataFetcher::setWorkerCount(int n) {
    if (n >= 1)
        workerCount = n;
}

void DataFetcher::setTimeouts(int connectMs, int readMs, int exchangeMs) {
    connectTimeout = connectMs;
    readTimeout = readMs;
    exchangeTimeout = exchangeMs;
}

void DataFetcher::enqueue(const String& url, unsigned char** holder, DataFetcherListener* listener) {
    lock.lock();
    bool known = false;
    for (Vector* list : {&pending, &running}) {
        for (int i = 0; i < list->size() && !known; ++i)
            known = static_cast<DataFetcherJob*>(list->elementAt(i))->url.equals(&url);
    }
    if (!known) {
        pending.addElement(new DataFetcherJob(url, holder, listener));
        ++total;
    }
    lock.unlock();
    if (known) {
        if (listener)
            listener->fetched(DataFetcherListener::ALREADY_QUEUED, -1);
        return;
    }
    wakeAll();
}

int DataFetcher::pendingCount() {
    lock.lock();
    int n = pending.size();
    lock.unlock();
    return n;
}

double DataFetcher::progress() {
    lock.lock();
    double p = total == 0 ? 1.0 : 1.0 - static_cast<double>(pending.size() + running.size()) / total;
    lock.unlock();
    return p;
}

void DataFetcher::resetProgress() {
    lock.lock();
    shared->finished = 0;
    deleteJobs(pending);
    total = running.size();
    lock.unlock();
}

void DataFetcher::onTrigger() {
    if (shuttingDown || pendingCount() == 0)
        return;
    wakeAll();
}

void DataFetcher::wakeAll() {
    lock.lock();
    for (DataFetcherThread* worker : workers)
        worker->wake();
    lock.unlock();
}

DataFetcherJob* DataFetcher::Shared::takeJob() {
    int64_t now = System::currentTimeMillis();
    lock.lock();
    DataFetcherJob* taken = nullptr;
    for (int i = pending.size() - 1; i >= 0; --i) {
        DataFetcherJob* job = static_cast<DataFetcherJob*>(pending.elementAt(i));
        if (!job->takeIfDue(now))
            continue;
        pending.removeElementAt(i, false);
        running.addElement(job);
        taken = job;
        break;
    }
    lock.unlock();
    return taken;
}

void DataFetcher::Shared::retry(DataFetcherJob* job) {
    // The worker's next look would start the delay at once; starting it here keeps it from the answer on.
    job->retryStart = System::currentTimeMillis();
    lock.lock();
    running.removeElement(job, false);
    pending.addElement(job);
    lock.unlock();
}

void DataFetcher::Shared::endJob(DataFetcherJob* job, int code, int value, unsigned char* block, bool kept) {
    lock.lock();
    ++finished;
    running.removeElement(job, false);
    // Decided under the lock that a stop takes to give up on a worker.
    const bool tell = !quiet;
    const bool handed = kept && tell && job->holder;
    if (handed)
        *job->holder = block;
    lock.unlock();
    if (!handed)
        mbaseFree(block);
    DataFetcherListener* listener = tell ? job->listener : nullptr;
    delete job;
    if (listener)
        listener->fetched(code, value);
}

void DataFetcher::stopWorkers() {
    // The list is taken out first, so no wake meets a deleted worker.
    lock.lock();
    std::vector<DataFetcherThread*> stopping;
    stopping.swap(workers);
    lock.unlock();
    for (auto it = stopping.rbegin(); it != stopping.rend(); ++it) {
        (*it)->requestStop();
        (*it)->wake();
    }
    for (auto it = stopping.rbegin(); it != stopping.rend(); ++it) {
        DataFetcherThread* worker = *it;
        // A download from a silent server without a read time-out never ends: its worker, its job and this pool
        // stay rather than be freed under it.
        if (!worker->join(STOP_WAIT_MS)) {
            logError(String("DataFetcher: worker did not stop: ") + worker->getName());
            lock.lock();
            leftWorkers.push_back(worker);
            shared->quiet = true;
            lock.unlock();
            continue;
        }
        delete worker;
    }
}

void DataFetcher::Shared::endRun(DataFetcherThread* worker) {
    lock.lock();
    worker->ended = true;
    lock.unlock();
}

bool DataFetcher::hasLeftWorkers() {
    lock.lock();
    const bool left = !leftWorkers.empty();
    lock.unlock();
    return left;
}

void DataFetcher::deleteJobs(Vector& jobs) {
    for (int i = 0; i < jobs.size(); ++i)
        delete jobs.elementAt(i);
    jobs.removeAllElements(false);
}

void DataFetcher::shutdown() {
    shuttingDown = true;
    stopWorkers();
    if (trigger) {
        trigger->registerClient(this, false);
        trigger = nullptr;
    }
    lock.lock();
    deleteJobs(pending);
    if (leftWorkers.empty())
        deleteJobs(running);
    lock.unlock();
    GlobalContext::removeObject(String(REGISTRY_NAME), false);
}
