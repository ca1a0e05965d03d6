// fuzz-libs: peers demo protocol mbase platform
// Fuzz target: a tile request head from arbitrary bytes read by the serving tile server's strict reader (the
// first byte the most tiles allowed, 1 to 64). A request taken is a whole head with a zoom of the grid, a lowest
// zoom not above it, one to the allowed number of tiles each inside the zoom's grid, and its answer names each
// tile in order; a refused one has a reason and the status 400.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/TileServerPeer.h"

namespace {

// A server without tiles of its own, for the answers' heads; it listens on loopback but nobody connects.
TileServerPeer& tableServer() {
    static TileServerPeer server{TileServerPeer::Serving()};
    return server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int maxTiles = 1 + data[0] % 64;
    const std::string head(reinterpret_cast<const char*>(data) + 1, size - 1);
    TileServerPeer::Request request;
    std::string error;
    const int status = TileServerPeer::readRequest(head, maxTiles, request, error);
    if (status != 0) {
        if (status != 400 || error.empty() || !request.tiles.empty())
            std::abort();
        return 0;
    }
    const bool whole = (head.size() >= 2 && head.compare(head.size() - 2, 2, "\n\n") == 0) ||
                       (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0);
    if (!whole || request.zoom < 0 || request.zoom > 28 || (request.hasLowest && request.lowest > request.zoom))
        std::abort();
    if (request.tiles.empty() || static_cast<int>(request.tiles.size()) > maxTiles)
        std::abort();
    for (const auto& t : request.tiles) {
        if (t.first < 0 || t.second < 0 || t.first >= (4LL << request.zoom) || t.second >= (2LL << request.zoom))
            std::abort();
    }
    const std::string answer = tableServer().answerFor(request);
    for (size_t i = 0; i < request.tiles.size(); ++i) {
        const std::string header = "X-tile" + std::to_string(i) + ": x" + std::to_string(request.tiles[i].first) +
                                   "y" + std::to_string(request.tiles[i].second) + "z" +
                                   std::to_string(request.zoom) + "i0";
        if (answer.find(header) == std::string::npos)
            std::abort();
    }
    return 0;
}
