// A download pool worker: take a due job, read its body into a growing block, retry reported failures.
#include "mtiles/30/DataFetcherThread.h"

#include <cstring>

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mtiles/30/DataFetcher.h"
#include "mtiles/30/DataFetcherJob.h"
#include "mtiles/30/DataFetcherListener.h"

namespace {

// True when the n bytes of block contain "FAIL".
bool containsFail(const unsigned char* block, int n) {
    for (int i = 0; i + 4 <= n; ++i) {
        if (std::memcmp(block + i, "FAIL", 4) == 0)
            return true;
    }
    return false;
}

}  // namespace

DataFetcherThread::DataFetcherThread(std::shared_ptr<DataFetcher::Shared> shared, int number, int connectTimeout,
                                     int readTimeout, int exchangeTimeout)
    : Thread(String("DataFetcherThread ") + number), shared(std::move(shared)) {
    dictionary.setTimeouts(connectTimeout, readTimeout, exchangeTimeout);
}

DataFetcherThread::~DataFetcherThread() {
    requestStop();
    wake();
    // The pool deletes only workers that have ended; this wait covers a thread that is just leaving. A worker
    // deleting itself at its end waits for nothing (the process around it may be ending).
    if (state != 0 && !join(DataFetcher::STOP_WAIT_MS))
        Log::getLog()->log(String("DataFetcherThread: deleted while it still runs: ") + getName(), 4);
}

void DataFetcherThread::run() {
    while (!isStopRequested()) {
        DataFetcherJob* job = shared->takeJob();
        if (!job) {
            monitor.wait(-1);
            monitor.reset();
            continue;
        }
        fetch(job);
    }
    shared->endRun(this);
}

void DataFetcherThread::fetch(DataFetcherJob* job) {
    Exception* err = nullptr;
    InputStream* in = dictionary.open(job->url, err);
    if (err || !in) {
        delete err;
        delete in;
        shared->endJob(job, DataFetcherListener::FAILED, 0, nullptr, false);
        return;
    }
    int capacity = DataFetcher::FIRST_BLOCK;
    int size = 0;
    unsigned char* block = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(capacity)));
    bool tooLarge = false;
    for (;;) {
        if (size == capacity) {
            if (capacity >= DataFetcher::MAX_BODY) {
                tooLarge = true;
                break;
            }
            unsigned char* larger = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(capacity) * 2));
            std::memcpy(larger, block, static_cast<size_t>(size));
            mbaseFree(block);
            block = larger;
            capacity *= 2;
        }
        int n = in->read(block, size, capacity - size, err);
        if (n < 0 || err)
            break;
        size += n;
    }
    if (!err)
        in->close(err);
    delete in;
    if (err || tooLarge) {
        if (tooLarge)
            Log::getLog()->log(String("DataFetcher: body larger than ") + DataFetcher::MAX_BODY + " bytes: " + job->url, 4);
        delete err;
        shared->endJob(job, DataFetcherListener::FAILED, 0, block, false);
        return;
    }
    if (size < DataFetcher::SHORT_BODY) {
        if (job->attempts < DataFetcher::MAX_ATTEMPTS) {
            String reply("SERVER REPLY: ");
            String body;
            body.fromUTF8(block, size);
            reply.append(body);
            Log::getLog()->log(reply, 4);
            if (containsFail(block, size)) {
                job->retryDelay = DataFetcher::RETRY_DELAY;
                mbaseFree(block);
                shared->retry(job);
                return;
            }
        } else {
            Log::getLog()->log(String("Tile fetching failed after ") + DataFetcher::MAX_ATTEMPTS +
                                   " attemps => drop Tile: " + job->url,
                               4);
            // Still short after every attempt: the server never sent the data.
            shared->endJob(job, DataFetcherListener::FAILED, 0, block, false);
            return;
        }
    }
    shared->endJob(job, DataFetcherListener::DONE, size, block, true);
}
