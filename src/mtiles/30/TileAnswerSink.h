// The face of whoever takes the tiles of a multi-tile answer: loaded tiles, tiles not ready yet, tiles the server
// has none of, and tiles whose answer failed (cut short, refused by the length cap, out of order). Only tiles that
// the answered request asked for reach it.
#pragma once

class Tile;
class TileRequest;

class TileAnswerSink {
public:
    // A new tile (reference count 0) with its bytes and texts; the sink owns it.
    virtual void tileLoaded(TileRequest* request, Tile* tile) = 0;
    virtual void tileNotReady(TileRequest* request, int x, int y, int z, int delayMs) = 0;
    virtual void tileMissing(TileRequest* request, int x, int y, int z) = 0;
    // The server may well have the tile: its answer just failed.
    virtual void tileFailed(TileRequest* request, int x, int y, int z) = 0;

protected:
    ~TileAnswerSink() = default;
};
