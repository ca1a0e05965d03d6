// A worker of the download pool: takes due jobs, downloads them, and sleeps on its monitor when none is due.
#pragma once

#include "mbase/Monitor.h"
#include "mbase/Thread.h"
#include "mnet/URLInputStreamDictionary.h"

class DataFetcher;
class DataFetcherJob;

class DataFetcherThread : public Thread {
public:
    // number: 1, 2, ... in the name "DataFetcherThread <number>".
    DataFetcherThread(DataFetcher* owner, int number, int connectTimeout, int readTimeout);
    // Asks the thread to stop, wakes it and waits at most the pool's stop wait for its end; the pool deletes
    // only workers that have ended.
    ~DataFetcherThread() override;

    void run() override;
    void wake() { monitor.notifyAll(); }

private:
    // Downloads job and ends it, or hands it back for a retry.
    void fetch(DataFetcherJob* job);

    DataFetcher* owner;
    Monitor monitor;
    URLInputStreamDictionary dictionary;
};
