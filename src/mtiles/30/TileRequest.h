// One batched tile request: the query of the tiles asked for at one zoom, the tiles it holds, its delay and
// retry bookkeeping, and the age that makes a waiting request due.
#pragma once

#include <cstdint>

#include "mbase/Object.h"
#include "mbase/String.h"
#include "pelox/stdvector"

class TileListener;

class TileRequest : public Object {
public:
    // A plain request of zoom z, created at now (milliseconds of the monotonic clock).
    TileRequest(int zoom, int64_t now);
    // A fallback request of zoom z that the server may answer with coarser tiles down to the lowest zoom.
    static TileRequest* fallback(int zoom, int lowest, int64_t now);
    TileRequest(const TileRequest&) = delete;
    TileRequest& operator=(const TileRequest&) = delete;

    // The part of the URL behind the base URL: "&z=" + zoom ["_" + lowest] + "&t=" and the entries x_y;
    const String& query() const { return queryText; }
    // Appends the entry of (x, y) unless the request holds that very tile; false when it did. A delay above 0
    // of a new entry counts toward the request's delay.
    bool addTile(int x, int y, int delayMs = 0);
    // Whether the request holds the entry (x, y): whole entries compared, never a part of the query text.
    bool holds(int x, int y) const;
    // Whether an answer may bring tile (x, y, z) for this request: an entry of its zoom, or for a fallback request
    // the parent of an entry at a zoom from its lowest (at least 0) up.
    bool asked(int x, int y, int z) const;

    bool isFallback() const { return fallbackKind; }
    // The mean of the delays its tiles brought (0 without any; -1 for a fallback request without any, which is
    // due at once). A fallback request keeps its kind when a delayed tile joins it.
    int delay() const;
    // A waiting request is due once its age is greater than its delay.
    bool isDue(int64_t now) const { return now - created > delay(); }
    int64_t age(int64_t now) const { return now - created; }

    int getZoom() const { return zoom; }
    int getLowest() const { return lowest; }
    int tileCount() const { return entries.size(); }
    int getRetryCount() const { return retryCount; }
    void setRetryCount(int n) { retryCount = n; }
    TileListener* getOrderer() const { return orderer; }
    void setOrderer(TileListener* listener) { orderer = listener; }

private:
    TileRequest(int zoom, int lowest, bool isFallback, int64_t now);

    String queryText;
    TileListener* orderer = nullptr;
    int zoom;
    int lowest;
    bool fallbackKind = false;
    // 64 bits: the delays come from the server.
    int64_t delaySum = 0;
    int delayCount = 0;
    int retryCount = 0;
    int64_t created;
    // The entries as (x, y) packed into one word each, in the order of the query.
    StdVector<int64_t> entries;
};
