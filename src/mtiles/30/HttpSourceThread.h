// The worker of the HTTP tile source: takes the next due request, sends it to the base URLs in turn and reads the
// multi-tile answer. A stop aborts the exchange under way, so a silent server never holds it.
#pragma once

#include <atomic>

#include "mbase/Mutex.h"
#include "mbase/Thread.h"
#include "mtiles/30/TileAnswerReader.h"

class HttpTileSource;
class HttpURLConnection;
class TileRequest;

class HttpSourceThread : public Thread {
public:
    // Named "HttpSourceThread: " + number.
    HttpSourceThread(HttpTileSource* source, int number, int maxTileBytes);
    HttpSourceThread(const HttpSourceThread&) = delete;
    HttpSourceThread& operator=(const HttpSourceThread&) = delete;

    void run() override;
    // Asks the run to end and aborts the connection under way (from any thread).
    void requestStop() override;

    // The source's bookkeeping, under its lock A: the request taken and not yet sent when a stop came (it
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

    HttpTileSource* source;
    TileAnswerReader reader;
    // Guards connection between the worker and a stopping thread.
    Mutex connectionLock;
    HttpURLConnection* connection = nullptr;
};
