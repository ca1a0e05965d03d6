// Reads a multi-tile answer: the numbered "X-tile" headers in order and the tiles' bytes from the body, strictly
// in order, handing each tile that the request asked for to a sink.
#pragma once

#include <cstdint>

#include "pelox/stdvector"

class InputStream;
class String;
class Thread;
class TileAnswerSink;
class TileRequest;
class URLConnection;

class TileAnswerReader {
public:
    // The body is read straight into each tile's block, at most this many bytes a read.
    static constexpr int BUFFER_SIZE = 10240;
    // The default cap on one tile's length.
    static constexpr int DEFAULT_MAX_TILE_BYTES = 1024 * 1024;
    // Tile headers numbered beyond this are never reached: a response head has at most 100 lines.
    static constexpr int MAX_TILE_HEADERS = 128;

    // Tiles longer than maxTileBytes count as no tile.
    explicit TileAnswerReader(int maxTileBytes = DEFAULT_MAX_TILE_BYTES);
    ~TileAnswerReader();
    TileAnswerReader(const TileAnswerReader&) = delete;
    TileAnswerReader& operator=(const TileAnswerReader&) = delete;

    // Walks the headers "X-tile0", "X-tile1", ... of answer until one is missing (none at all is logged as
    // "No tile loaded") or worker (may be null) is asked to stop. A data tile is read from body at the running
    // position; a tile whose length is not above 0, is above the cap or beyond the body's Content-Length, whose
    // offset is not the running position, or whose bytes end early is a failed tile, which the sink hears of as
    // such, never as one the server has none of (the bytes of a tile above the cap are stepped over when the
    // Content-Length holds them). Tiles the request did not ask for are logged
    // and dropped. Answers the number of data tiles handed on.
    int read(TileRequest* request, URLConnection& answer, InputStream* body, TileAnswerSink& sink, Thread* worker);

    int getMaxTileBytes() const { return maxTileBytes; }

private:
    // Reads n bytes of the body into a new block; null (the bytes read still count toward the position) when
    // the body ends early or fails.
    uint8_t* readTile(InputStream* body, int n, int64_t& position);
    // Reads n bytes of the body into block (n bytes long), or without keeping them when block is null; false when
    // the body ends early or fails. The bytes read count toward the position either way.
    bool take(InputStream* body, uint8_t* block, int n, int64_t& position);
    static int64_t contentLength(URLConnection& answer);
    // Fills numbered with the value of each "X-tile<n>" header (the later of two), null where there is none.
    void indexHeaders(URLConnection& answer);

    int maxTileBytes;
    // Valid while the answer is read: its values belong to the connection.
    StdVector<String*> numbered;
};
