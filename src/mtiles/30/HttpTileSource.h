// The tile source that loads tiles from the tile server: orders are batched into one open request per zoom, a
// flushed request joins a short queue, and one worker sends the newest batch and the due retry and fallback
// requests, dropping old and off-zoom work.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "mbase/Mutex.h"
#include "mbase/Vector.h"
#include "mtiles/30/TileAnswerReader.h"
#include "mtiles/30/TileAnswerSink.h"
#include "mtiles/30/TileSource.h"
#include "mutil/TriggerClient.h"
#include "pelox/stdvector"

class HttpSourceThread;
class String;
class Trigger;
class TileRequest;

class HttpTileSource : public TileSource, public TriggerClient {
public:
    // Sends of one tile that stays "not ready": a retry request that has reached this count is dropped unsent.
    static constexpr int MAX_RETRIES = 5;
    // A tile whose answer failed (cut short, refused, out of order, or bytes the orderer refused) is not ordered
    // again for this long, and at most this many such tiles are remembered (the soonest due go first).
    static constexpr int FAILED_RETRY_MS = 10000;
    static constexpr int MAX_FAILED_TILES = 4096;
    // How long a shutdown waits for the worker.
    static constexpr int STOP_WAIT_MS = 5000;
    // Time-outs of an exchange until the owner sets its own.
    static constexpr int DEFAULT_CONNECT_TIMEOUT_MS = 15000;
    static constexpr int DEFAULT_READ_TIMEOUT_MS = 30000;
    // A whole exchange, however the server trickles its answer.
    static constexpr int DEFAULT_EXCHANGE_TIMEOUT_MS = 60000;

    // Registers with trigger (may be null: then only orders and the caller kick the worker). Disabled, without
    // base URLs.
    explicit HttpTileSource(Trigger* trigger);
    // Stops the worker (aborting an exchange under way) and deletes every request. A worker that does not stop
    // within STOP_WAIT_MS (logged) is left with the shared part: it ends at its next step and deletes both.
    ~HttpTileSource() override;
    HttpTileSource(const HttpTileSource&) = delete;
    HttpTileSource& operator=(const HttpTileSource&) = delete;

    // The source holds no tiles: the lookups answer null.
    TileSet* getTiles(TileListener* listener, TileKey** keys) override { return nullptr; }
    TileSet* getTilesInArea(TileListener* listener, int x0, int y0, int x1, int y1, int z) override { return nullptr; }
    Tile* getTile(TileListener* listener, int x, int y, int z) override { return nullptr; }
    void orderTiles(TileListener* orderer, TileKey** keys) override;
    void orderTilesInArea(TileListener* orderer, int x0, int y0, int x1, int y1, int z) override;
    void orderTile(TileListener* orderer, int x, int y, int z) override;
    // True once base URLs are set.
    bool isAvailable() override { return hasBaseUrls.load(); }
    void addSource(TileSource* source) override {}
    void addListener(TileListener* listener) override {}
    int tileCount() override { return -1; }

    int getInterval() override { return 2000; }
    // Kicks the worker.
    void onTrigger() override;

    // On kicks the worker; off lets the worker go (aborting its exchange) and deletes the queued and waiting
    // requests.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled.load(); }
    // Copies of the null-terminated list replace the base URLs; then the worker is kicked.
    void setBaseUrls(String** list);
    // 0 to 3 tries that base URL only, 4 (and anything else) up to four from the first.
    void setPreferredIndex(int index);
    // The cap on one tile's length for workers made from now on.
    void setMaxTileBytes(int bytes) { maxTileBytes = bytes; }
    // Connect, read and whole-exchange time-outs of every exchange sent from now on, in ms (0: none), so a silent
    // or trickling server holds no worker: a read that times out fails that base URL and the next is tried.
    void setTimeouts(int connectMs, int readMs, int exchangeMs = DEFAULT_EXCHANGE_TIMEOUT_MS)
    {
        shared->connectTimeout = connectMs;
        shared->readTimeout = readMs;
        shared->exchangeTimeout = exchangeMs;
    }
    int getConnectTimeout() const { return shared->connectTimeout.load(); }
    int getReadTimeout() const { return shared->readTimeout.load(); }

    // Prunes the queue and starts the worker when there is work (only while enabled and with base URLs).
    void kick();

    // For tests: the number of queued, sent and waiting requests.
    int queuedCount();
    int sentCount();
    int waitingCount();

    // What the workers use: the request lists with their locks, the base URLs and the exchange settings. A worker
    // that the destructor had to leave running goes on with it alone, tells nobody, and frees it when it ends.
    class Shared final : public TileAnswerSink {
    public:
        explicit Shared(HttpTileSource* source) : queue(4), sent(2), waiting(8), source(source) {}
        // Deletes the requests still listed and the base URLs.
        ~Shared();
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        // Worker side: the next request (first the one a stop left, then the queue's first, then the first due
        // waiting request) moved to the sent list, or null when there is none (the worker is then idle); resend
        // tells whether it is the request a stop left.
        TileRequest* takeNext(HttpSourceThread* worker, bool& resend);
        // The last step of a run that ends on a stop: it becomes idle under lock A, so that a source being deleted
        // knows whether the run still goes on.
        void endRun(HttpSourceThread* worker);
        // Takes a request out of the sent list and deletes it.
        void finishSent(TileRequest* request);
        // Copies of the base URLs to try (the preferred one alone, else up to four from the first) into urls
        // (room for four); answers their number.
        int baseUrlsToTry(String* urls);

        // The answer's tiles: loaded ones go to the request's orderer, not ready ones wait in a retry request, the
        // parent of a missing one in a fallback request. Once the source is gone no orderer is asked or told.
        void tileLoaded(TileRequest* request, Tile* tile) override;
        void tileNotReady(TileRequest* request, int x, int y, int z, int delayMs) override;
        void tileMissing(TileRequest* request, int x, int y, int z) override;
        // The tile stays missing until its retry time; it orders no parent.
        void tileFailed(TileRequest* request, int x, int y, int z) override;
        // Lock B held: whether (x, y, z) failed and its retry time has not come yet (a passed one is forgotten).
        bool failedRecently(int x, int y, int z, int64_t now);

        Vector queue;
        Vector sent;
        Vector waiting;
        // Under lock B: the tiles whose answer failed, with the tick from which they may be ordered again.
        std::map<std::tuple<int, int, int>, int64_t> failed;
        // Under lock A: the worker reads them while they may be replaced.
        String** baseUrls = nullptr;
        std::atomic<int> preferredIndex{-1};
        std::atomic<int> connectTimeout{DEFAULT_CONNECT_TIMEOUT_MS};
        std::atomic<int> readTimeout{DEFAULT_READ_TIMEOUT_MS};
        std::atomic<int> exchangeTimeout{DEFAULT_EXCHANGE_TIMEOUT_MS};
        // The source the tiles come from; null from the start of its destruction.
        std::atomic<HttpTileSource*> source;
        // A: the workers' idle marks, queue, sent list and base URLs; B: the waiting list. Order A, B.
        Mutex lockA;
        Mutex lockB;

    private:
        // Lock B held: the first waiting request of zoom z for orderer (fallback ones only when asked), or null.
        TileRequest* findWaiting(int z, TileListener* orderer, bool fallbackOnly);
    };

private:
    // Lock C held: adds the tile to the open request unless some request of its zoom holds it already.
    void addToOpen(int x, int y, int z);
    // Lock C held: an open request with tiles gets the orderer and joins the queue.
    void flush(TileListener* orderer);
    void enqueue(TileRequest* request);
    // Whether a queued, sent or waiting request of zoom z holds (x, y), or its answer failed a short while ago.
    bool isOrdered(int x, int y, int z);
    // Lock A held.
    void prune();
    // Lock A held: deletes the workers that were let go and have ended, with the requests they left.
    void reapRetired();
    void deleteWorker(HttpSourceThread* worker);

    Trigger* trigger;
    StdVector<HttpSourceThread*> workers;
    std::shared_ptr<Shared> shared;
    Vector& queue;
    Vector& sent;
    Vector& waiting;
    std::atomic<bool> hasBaseUrls{false};
    std::atomic<int> currentZoom{-1};
    TileRequest* open = nullptr;
    // A (the shared one) also guards the workers; C: the open request. Order C, A, B.
    Mutex& lockA;
    Mutex& lockB;
    Mutex lockC;
    std::atomic<bool> enabled{false};
    std::atomic<int> maxTileBytes{TileAnswerReader::DEFAULT_MAX_TILE_BYTES};
};
