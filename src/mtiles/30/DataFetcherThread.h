// A worker of the download pool: takes due jobs, downloads them, and sleeps on its monitor when none is due.
#pragma once

#include <memory>

#include "mbase/Monitor.h"
#include "mbase/Thread.h"
#include "mnet/URLInputStreamDictionary.h"
#include "mtiles/30/DataFetcher.h"

class DataFetcherJob;

class DataFetcherThread : public Thread {
public:
    // number: 1, 2, ... in the name "DataFetcherThread <number>".
    DataFetcherThread(std::shared_ptr<DataFetcher::Shared> shared, int number, int connectTimeout, int readTimeout,
                      int exchangeTimeout);
    // Asks the thread to stop, wakes it and waits at most the pool's stop wait for its end; the pool deletes
    // only workers that have ended, and a worker left running by a deleted pool deletes itself when it ends.
    ~DataFetcherThread() override;

    void run() override;
    void wake() { monitor.notifyAll(); }

    // Under the shared lock: the run has taken its last step.
    bool ended = false;

private:
    // Downloads job and ends it, or hands it back for a retry.
    void fetch(DataFetcherJob* job);

    // What it shares with its pool; a worker left running by a deleted pool keeps it alone.
    std::shared_ptr<DataFetcher::Shared> shared;
    Monitor monitor;
    URLInputStreamDictionary dictionary;
};
