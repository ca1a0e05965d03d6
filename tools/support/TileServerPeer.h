// A tile server on loopback for the tile download tests: answers batched tile requests from a table keyed by
// (z, x, y) in the multi-tile format (numbered "X-tile" headers, the tiles' bytes back to back in the body), records
// every request, and fails, cuts or stalls per base URL path as a test scripts it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "support/LoopbackPeer.h"

class TileServerPeer {
public:
    // What the table holds for one tile. A tile that is not in the table is answered "none".
    struct Answer {
        enum Kind { Data, NotReady, None } kind = None;
        std::string bytes;  // Data
        int delayMs = 0;    // NotReady
        std::string pText;
        std::string credit;
    };

    // How the numbered headers are written.
    enum class HeaderStyle {
        Plain,       // "X-tile0", "X-tile1", ...
        LowerCase,   // "x-tile0", ...
        Duplicate,   // each header twice, a bogus value first (the later one counts)
        Gap,         // numbered 0, 2, 3, ...: only the first is reachable
        NoTileZero,  // numbered from 1
    };

    // One recorded request.
    struct Request {
        std::string target;    // as on the request line
        std::string path;      // before "?"
        int zoom = -1;         // the "z" value, or -1
        int lowest = 0;        // the "_lowest" part of "z"
        bool hasLowest = false;
        std::vector<std::pair<int, int>> tiles;  // the "t" list in order
        uint64_t tick = 0;     // the platform's monotonic clock when it arrived (the test clock while set)
    };

    // How a long-running tile server runs the peer: nothing recorded, no scripts; a request head is read within
    // 5 s and at most maxHeadBytes, and must be a GET of a target readRequest takes, or the request is logged and
    // answered with an error status (431 for a head over the bound, 400 otherwise).
    struct Serving {
        size_t maxHeadBytes = 8192;
        int maxTiles = 64;
        // An answer the client takes none of for this long is given up, so that the next client is served.
        int sendTimeoutMs = 5000;
        // One line per request and refusal; called on the peer's thread.
        std::function<void(const std::string&)> log;
    };

    TileServerPeer();
    // A serving peer; the table and the fallback answer its requests.
    explicit TileServerPeer(Serving serving);
    // Releases a stall first, so that the peer's thread ends.
    ~TileServerPeer();
    TileServerPeer(const TileServerPeer&) = delete;
    TileServerPeer& operator=(const TileServerPeer&) = delete;

    int port() const { return peer_.port(); }
    // "http://127.0.0.1:<port>" + path + the service's own parameters ("?m=...&s=...&l=...").
    std::string baseUrl(const std::string& path = "/tiles") const;
    // A base URL on a loopback port where nobody listens: connecting is refused.
    static std::string refusedBaseUrl();

    // The bytes of a fixture tile made by tests/data/mtiles/make_tiles.sh ("red.jpg", "green.jpg", "blue.gif",
    // "yellow.gif", "blob.bin").
    static std::string fixture(const std::string& name);

    void setTile(int z, int x, int y, const Answer& answer);
    // The answer for tiles that are not in the table (none without it).
    void setFallback(std::function<Answer(int z, int x, int y)> answers);
    void setData(int z, int x, int y, const std::string& bytes, const std::string& credit = std::string());
    void setNotReady(int z, int x, int y, int delayMs);
    void setHeaderStyle(HeaderStyle style);

    // Per path: a status other than 200 (with an empty body), or 0 for the normal answer.
    void setStatus(const std::string& path, int status);
    // Per path: the body ends after this many bytes while Content-Length promises all of it (-1: whole body).
    void setCutBody(const std::string& path, int bytes);
    // Per path: after reading the request the peer sends nothing until releaseStall (or 10 s pass).
    void setStall(const std::string& path, bool on);
    void releaseStall();
    // Whether a request is being held in a stall now.
    bool stalling();
    // Per path: these exact response bytes instead of the table's answer.
    void setRawAnswer(const std::string& path, const std::string& response);

    std::vector<Request> requests();
    // How many recorded requests asked for tile (x, y) at zoom z.
    int sendsOf(int z, int x, int y);

    // The multi-tile answer of the table for one request (head and body), as the peer sends it.
    std::string answerFor(const Request& request);
    static Request parseTarget(const std::string& target);
    // Reads a whole request head strictly: the line "GET <target> HTTP/1.<digit>", the target's "z" a zoom of 0 to
    // 28 (with "_<lowest>" at most the zoom), its "t" one to maxTiles entries "x_y;" of the zoom's grid
    // (4 * 2^z columns, 2 * 2^z rows), in decimal digits only. Answers 0, or the error status with its reason.
    static int readRequest(const std::string& head, int maxTiles, Request& out, std::string& error);

private:
    struct PathScript {
        int status = 0;
        int cut = -1;
        bool stall = false;
        std::string raw;
    };

    void serve(int fd);
    void serveBounded(int fd);
    std::string headerName(int n) const;

    std::mutex lock_;
    std::condition_variable stallChanged_;
    bool stallReleased_ = false;
    bool stalling_ = false;
    std::map<std::tuple<int, int, int>, Answer> table_;
    std::function<Answer(int, int, int)> fallback_;
    std::map<std::string, PathScript> paths_;
    HeaderStyle style_ = HeaderStyle::Plain;
    std::vector<Request> requests_;
    Serving servingOptions_;
    LoopbackPeer peer_;  // last: its thread stops before the rest goes
};
