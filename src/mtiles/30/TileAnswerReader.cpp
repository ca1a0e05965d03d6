// Reading multi-tile answers: header fields, length and offset checks, the body in order, and the hand-over.
#include "mtiles/30/TileAnswerReader.h"

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mbase/Thread.h"
#include "mnet/URLConnection.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileAnswerSink.h"
#include "mtiles/30/TileHeader.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileRequest.h"

namespace {

// Turns one multi-tile answer into calls on a sink. The headers describe the tiles, and the body
// holds the data tiles' bytes back to back. The read method takes the Content-Length, indexes the
// headers, then goes through the tile numbers from 0. One running position, moved by take, lets
// each header's offset and length be checked against what was really consumed. The index is
// refilled by every read, so one reader handles one answer at a time.
void logError(const String& text) {
    Log::getLog()->log(text, 4);
}

void logTile(const MCHAR* what, int x, int y, int z) {
    String key;
    TileKey::buildKeyText(key, x, y, z);
    logError(String(what).append(key));
}

// The number n of a key "X-tile<n>" (any case, n in decimal without a leading zero), or -1.
int tileHeaderNumber(const String& key) {
    int length = key.length();
    // One to three digits may follow the six-character prefix, so n stays at or below 999 and
    // cannot overflow.
    if (length < 7 || length > 9 || !key.substring(0, 6).equalsIgnoreCase(u"X-tile"))
        return -1;
    // "X-tile0" passes but "X-tile07" does not, so no two spellings share a number.
    if (key.charAt(6) == u'0' && length > 7)
        return -1;
    int n = 0;
    for (int k = 6; k < length; k++) {
        MCHAR c = key.charAt(k);
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

} // namespace

TileAnswerReader::TileAnswerReader(int maxTileBytes) : maxTileBytes(maxTileBytes) {}

TileAnswerReader::~TileAnswerReader() = default;

int64_t TileAnswerReader::contentLength(URLConnection& answer) {
    String* value = answer.getHeaderField(String(u"Content-Length"));
    if (!value)
        return -1;
    String text(*value);
    text.trim();
    // Fifteen digits stay far inside 64 bits. A value that is refused counts as an unknown length,
    // which leaves the tile cap as the only upper bound in read.
    if (text.length() == 0 || text.length() > 15)
        return -1;
    int64_t n = 0;
    for (int k = 0; k < text.length(); k++) {
        MCHAR c = text.charAt(k);
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

uint8_t* TileAnswerReader::readTile(InputStream* body, int n, int64_t& position) {
    uint8_t* block = static_cast<uint8_t*>(mbaseMalloc(static_cast<size_t>(n)));
    if (take(body, block, n, position))
        return block;
    mbaseFree(block);
    return nullptr;
}

bool TileAnswerReader::take(InputStream* body, uint8_t* block, int n, int64_t& position) {
    uint8_t buffer[BUFFER_SIZE];
    int done = 0;
    while (done < n) {
        Exception* err = nullptr;
        // For n = 25000 with full reads, the requests are 10240, 10240 and 4520 bytes. After a
        // short read the loop asks for the rest.
        int want = n - done < BUFFER_SIZE ? n - done : BUFFER_SIZE;
        int got = block ? body->read(block, done, want, err) : body->read(buffer, 0, want, err);
        if (err) {
            logError(err->getMessage());
            delete err;
            return false;
        }
        // Zero counts as the end too, otherwise the loop could spin without progress.
        if (got <= 0)
            return false;
        done += got;
        position += got;
    }
    return true;
}

void TileAnswerReader::indexHeaders(URLConnection& answer) {
    // One walk over the response lines instead of a lookup by name for every tile; the later of two equal
    // names counts, as in a lookup.
    numbered.clear();
    // One array for the whole walk: growing it a slot at a time would copy it for every header.
    numbered.reserve(MAX_TILE_HEADERS);
    for (int i = 0;; i++) {
        String* key = answer.getHeaderFieldKey(i);
        if (!key)
            break;
        int n = tileHeaderNumber(*key);
        if (n < 0 || n >= MAX_TILE_HEADERS)
            continue;
        // Headers may come in any order: "X-tile3" first makes four slots, with 0 to 2 null until
        // their own headers turn up.
        if (n >= numbered.size())
            numbered.resize(n + 1, nullptr);
        numbered[n] = answer.getHeaderField(i);
    }
}

int TileAnswerReader::read(TileRequest* request, URLConnection& answer, InputStream* body, TileAnswerSink& sink,
                           Thread* worker) {
    int64_t length = contentLength(answer);
    indexHeaders(answer);
    int64_t position = 0;
    bool bodyEnded = false;
    int loaded = 0;
    for (int n = 0;; n++) {
        if (worker && worker->isStopRequested())
            break;
        // The first gap ends the walk: with tiles 0, 1 and 3, tile 3 is not looked at.
        String* value = n < numbered.size() ? numbered[n] : nullptr;
        if (!value) {
            if (n == 0)
                logError(String(u"No tile loaded"));
            break;
        }
        TileHeader h;
        bool failed = false;
        // After a failed parse the coordinates mean nothing, so the sink is not told of this tile.
        if (!h.parse(*value)) {
            logError(String(u"Tile header out of range: ").append(*value));
            continue;
        }
        if (h.i == TileHeader::DATA) {
            // Checked before anything is allocated: the length comes from the server.
            bool fits = h.l > 0 && h.l <= maxTileBytes && (length < 0 || h.l <= length - position);
            if (!fits) {
                logTile(u"Tile length out of range: ", h.x, h.y, h.z);
                // Bytes the body holds are stepped over, or every tile after them would be out of step.
                const bool inBody = h.l > 0 && length >= 0 && h.l <= length - position;
                if (inBody && !bodyEnded && !take(body, nullptr, h.l, position))
                    bodyEnded = true;
                failed = true;
            } else {
                // Compared before readTile moves the position. The bytes are read even when the
                // offset is wrong, so the position keeps matching the stream.
                bool inOrder = h.o == position;
                uint8_t* bytes = bodyEnded ? nullptr : readTile(body, h.l, position);
                if (!bytes) {
                    bodyEnded = true;
                    logTile(u"Tile cut short: ", h.x, h.y, h.z);
                    failed = true;
                } else if (!inOrder) {
                    mbaseFree(bytes);
                    logTile(u"Tile offset out of order: ", h.x, h.y, h.z);
                    // Asked only after the bytes are consumed: an unwanted tile still has to move
                    // the body on to the next one.
                    failed = true;
                } else if (!request->asked(h.x, h.y, h.z)) {
                    mbaseFree(bytes);
                    logTile(u"Tile not asked for: ", h.x, h.y, h.z);
                    continue;
                } else {
                    Tile* tile = new Tile(new TileKey(h.x, h.y, h.z));
                    tile->setData(bytes, h.l);
                    // Taking the texts empties the header, whose destructor would otherwise delete
                    // what the tile now holds.
                    tile->setPText(h.takePText());
                    tile->setCredit(h.takeCredit());
                    sink.tileLoaded(request, tile);
                    loaded++;
                    continue;
                }
            }
        }
        // Reached by failed data tiles and by tiles without data; the latter are still reported
        // after the body has ended.
        if (!request->asked(h.x, h.y, h.z)) {
            logTile(u"Tile not asked for: ", h.x, h.y, h.z);
            continue;
        }
        // Tested first, because a failed tile still carries DATA in i. Any other value except
        // NOT_READY counts as missing.
        if (failed)
            sink.tileFailed(request, h.x, h.y, h.z);
        else if (h.i == TileHeader::NOT_READY)
            sink.tileNotReady(request, h.x, h.y, h.z, h.d);
        else
            sink.tileMissing(request, h.x, h.y, h.z);
    }
    return loaded;
}
