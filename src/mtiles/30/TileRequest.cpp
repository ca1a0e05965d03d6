// Tile requests: the query text, whole-entry membership, the parents a fallback may bring, delays and ages.
#include "mtiles/30/TileRequest.h"

namespace {

// The y half goes through uint32_t so that a negative y does not spread its sign over x: (1, -1)
// packs to 0x00000001FFFFFFFF, and unpackX and unpackY give 1 and -1 back.
int64_t pack(int x, int y) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y));
}

int unpackX(int64_t e) {
    return static_cast<int32_t>(static_cast<uint64_t>(e) >> 32);
}

int unpackY(int64_t e) {
    return static_cast<int32_t>(static_cast<uint32_t>(e));
}

} // namespace

TileRequest::TileRequest(int zoom, int64_t now) : TileRequest(zoom, 0, false, now) {}

TileRequest::TileRequest(int zoom, int lowest, bool isFallback, int64_t now)
    : zoom(zoom), lowest(lowest), created(now) {
    queryText.append(u"&z=").append(zoom);
    if (isFallback) {
        queryText.append(u'_').append(lowest);
        fallbackKind = true;
    }
    queryText.append(u"&t=");
}

TileRequest* TileRequest::fallback(int zoom, int lowest, int64_t now) {
    return new TileRequest(zoom, lowest, true, now);
}

bool TileRequest::holds(int x, int y) const {
    int64_t e = pack(x, y);
    for (int i = 0; i < entries.size(); i++)
        if (entries[i] == e)
            return true;
    return false;
}

bool TileRequest::addTile(int x, int y, int delayMs) {
    if (holds(x, y))
        return false;
    entries.resize(entries.size() + 1, pack(x, y));
    queryText.append(x).append(u'_').append(y).append(u';');
    if (delayMs > 0) {
        delaySum += delayMs;
        delayCount++;
    }
    return true;
}

bool TileRequest::asked(int x, int y, int z) const {
    if (z == zoom)
        return holds(x, y);
    // Negative positions are turned away because the shifts below stand for halving a tile
    // position per level, which is only meant for positions from 0 up.
    if (!isFallback() || z > zoom || z < lowest || z < 0 || x < 0 || y < 0)
        return false;
    int shift = zoom - z;
    // A shift by the full width of an int is undefined, so distant zooms end here.
    if (shift >= 31)
        return false;
    // An entry (13, 6) at zoom 5 answers for zoom 3 with a shift of 2: 13 >> 2 is 3 and 6 >> 2 is
    // 1, so (3, 1, 3) was asked for.
    for (int i = 0; i < entries.size(); i++) {
        int ex = unpackX(entries[i]);
        int ey = unpackY(entries[i]);
        if (ex >= 0 && ey >= 0 && (ex >> shift) == x && (ey >> shift) == y)
            return true;
    }
    return false;
}

int TileRequest::delay() const {
    // A fallback request that took no delayed tile is due at once.
    if (delayCount == 0)
        return fallbackKind ? -1 : 0;
    // Tiles without a delay do not pull the mean down: delays of 100, 300 and 0 give 400 / 2 =
    // 200.
    return delayCount >= 2 ? static_cast<int>(delaySum / delayCount) : static_cast<int>(delaySum);
}
