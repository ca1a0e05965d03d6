// The worker of the HTTP tile source: takes the next due request, sends it to the base URLs in turn and reads the
// multi-tile answer. A stop aborts the exchange under way, so a silent server never holds it.
#pragma once

#include <atomic>
#include <memory>

#include "mbase/Mutex.h"
#include "mbase/Thread.h"
#include "mtiles/30/HttpTileSource.h"
#include "mtiles/30/TileAnswerReader.h"

class HttpURLConnection;
class TileRequest;

class HttpSourceThread : public Thread {
public:
    // Named "HttpSourceThread: " + number.
    HttpSourceThread(std::shared_ptr<HttpTileSource::Shared> shared, int number, int maxTileBytes);
    HttpSourceThread(const HttpSourceThread&) = delete;
    HttpSourceThread& operator=(const HttpSourceThread&) = delete;

    void run() override;
    // Asks the run to end and aborts the connection under way (from any thread).
    void requestStop() override;

    // The source's bookkeeping, under the shared lock A: the request taken and not yet sent when a stop came (it
    // stays in the sent list and goes first when the worker runs again), whether the run has found nothing more
    // to do and is ending, and whether the source has let the worker go.
    TileRequest* pending = nullptr;
    std::atomic<bool> idle{true};
    bool retired = false;

private:
    // Tries the base URLs in turn with the request's query; the request stays the caller's.
    void send(TileRequest* request);
    // Publishes the connection for a stop to abort; false when a stop has come already.
    bool beginExchange(HttpURLConnection* connection);
    void endExchange();

    // What it shares with its source; a worker left running by a deleted source keeps it alone.
    std::shared_ptr<HttpTileSource::Shared> shared;
    TileAnswerReader reader;
    // Guards connection between the worker and a stopping thread.
    Mutex connectionLock;
    HttpURLConnection* connection = nullptr;
};
