// The HTTP tile source's worker: the run over due requests, the fall-through over base URLs, and the stop.
#include "mtiles/30/HttpSourceThread.h"

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mtiles/30/HttpTileSource.h"
#include "mtiles/30/TileRequest.h"

namespace {

void logError(const String& text) {
    Log::getLog()->log(text, 4);
}

String threadName(int number) {
    String name(u"HttpSourceThread: ");
    name.append(number);
    return name;
}

} // namespace

HttpSourceThread::HttpSourceThread(std::shared_ptr<HttpTileSource::Shared> shared, int number, int maxTileBytes)
    : Thread(threadName(number)), shared(std::move(shared)), reader(maxTileBytes) {}

void HttpSourceThread::requestStop() {
    // The stop is flagged before the lock is taken. beginExchange tests the flag under that lock,
    // so it either refuses the connection or has published it in time to be aborted here.
    Thread::requestStop();
    connectionLock.lock();
    if (connection)
        connection->abort();
    connectionLock.unlock();
}

bool HttpSourceThread::beginExchange(HttpURLConnection* c) {
    connectionLock.lock();
    bool go = !isStopRequested();
    if (go)
        connection = c;
    connectionLock.unlock();
    return go;
}

// Has to run before the connection is deleted, or a later requestStop would abort a dangling
// pointer.
void HttpSourceThread::endExchange() {
    connectionLock.lock();
    connection = nullptr;
    connectionLock.unlock();
}

void HttpSourceThread::run() {
    while (!isStopRequested()) {
        bool resend = false;
        TileRequest* request = shared->takeNext(this, resend);
        // Idle already: the run takes no lock any more.
        if (!request)
            return;
        // A request held back by an earlier stop skips this check. Others at the retry limit are
        // removed from the sent list and deleted unsent.
        if (!resend && request->getRetryCount() >= HttpTileSource::MAX_RETRIES) {
            shared->finishSent(request);
            continue;
        }
        send(request);
        // Deletes the request even when no base URL answered; nothing is queued again here.
        shared->finishSent(request);
    }
    // Reached only through a stop, since takeNext marks the worker idle itself when it answers
    // null.
    shared->endRun(this);
}

void HttpSourceThread::send(TileRequest* request) {
    String urls[4];
    // The URLs are copied under lock A, at most four, so setBaseUrls can replace the list during
    // an exchange. With three URLs, preferred index 2 gives just the third, while index 4 gives
    // all three in order.
    int count = shared->baseUrlsToTry(urls);
    for (int k = 0; k < count && !isStopRequested(); k++) {
        Exception* err = nullptr;
        MNET::URL url(String(urls[k]).append(request->query()), err);
        if (err) {
            logError(err->getMessage());
            delete err;
            continue;
        }
        HttpURLConnection* c = url.openConnection();
        c->setRequestMethod(String(u"GET"));
        c->setConnectTimeout(shared->connectTimeout);
        c->setReadTimeout(shared->readTimeout);
        c->setExchangeTimeout(shared->exchangeTimeout);
        if (!beginExchange(c)) {
            delete c;
            break;
        }
        c->connect(err);
        // Remembered here because err is deleted before the outcome is tested.
        bool failed = err != nullptr;
        if (err) {
            logError(err->getMessage());
            delete err;
        }
        if (failed || c->getResponseCode() != 200) {
            logError(String(u"Connection failed"));
            endExchange();
            delete c;
            continue;
        }
        InputStream* body = c->getInputStream();
        if (body) {
            reader.read(request, *c, body, *shared, this);
            delete body;
        } else {
            // A 200 answer without a body still ends the attempt: the remaining base URLs are not
            // asked.
            logError(String(u"Connection failed: no response body"));
        }
        endExchange();
        c->disconnect();
        delete c;
        return;
    }
    // Also reached when there was no base URL to try or a stop ended the loop.
    logError(String(u"(2)Connection failed"));
}
