// bench-libs: mtiles mnet mawt mutil mbase platform
// A 64-tile answer on loopback: our connection and multi-tile reader (headers, offsets, one block per tile) beside a
// plain buffered POSIX client that reads the same response whole.
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileAnswerReader.h"
#include "mtiles/30/TileAnswerSink.h"
#include "mtiles/30/TileRequest.h"
#include "LoopbackAnswer.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const int TILES = 64;
const int ZOOM = 12;
const int FIRST_X = 2040;
const int FIRST_Y = 1200;

// Tile i of the 8 x 8 block: sizes from 3 to 12 KB, as JPEG tiles of a 256-pixel map run.
std::string tileBytes(int i) {
    std::string bytes(3000 + (i * 977) % 9000, 'j');
    for (size_t k = 0; k < bytes.size(); k += 61)
        bytes[k] = static_cast<char>('a' + (i + k) % 26);
    return bytes;
}

// The 64-tile answer as the tile server writes it.
std::string tileAnswer() {
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
    std::string body;
    for (int i = 0; i < TILES; i++) {
        std::string bytes = tileBytes(i);
        head += "X-tile" + std::to_string(i) + ": x" + std::to_string(FIRST_X + i / 8) + "y" +
                std::to_string(FIRST_Y + i % 8) + "z" + std::to_string(ZOOM) + "i1o" + std::to_string(body.size()) +
                "l" + std::to_string(bytes.size()) + "p<>c<Sample Maps>\r\n";
        body += bytes;
    }
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Counts the tiles and their bytes, and lets them go.
class CountingSink : public TileAnswerSink {
public:
    void tileLoaded(TileRequest*, Tile* tile) override {
        tiles++;
        bytes += static_cast<size_t>(tile->getDataLength());
        delete tile;
    }
    void tileNotReady(TileRequest*, int, int, int, int) override {}
    void tileMissing(TileRequest*, int, int, int) override {}
    void tileFailed(TileRequest*, int, int, int) override {}

    int tiles = 0;
    size_t bytes = 0;
};

bool ourExchange(const MNET::URL& url, TileRequest& request, TileAnswerReader& reader, size_t bodySize) {
    Exception* err = nullptr;
    HttpURLConnection* c = url.openConnection();
    c->setRequestMethod(String("GET"));
    c->connect(err);
    InputStream* in = err ? nullptr : c->getInputStream();
    CountingSink sink;
    if (in)
        reader.read(&request, *c, in, sink, nullptr);
    bool ok = !err && sink.tiles == TILES && sink.bytes == bodySize;
    delete err;
    delete in;
    delete c;
    return ok;
}

// Both clients in turn, each taking the whole answer; the counter is the plain client's time over ours.
void BM_TileAnswer64(benchmark::State& state) {
    LoopbackAnswerServer& s = loopbackAnswerServer(tileAnswer);
    size_t bodySize = s.bodySize();
    TileRequest request(ZOOM, 0);
    for (int i = 0; i < TILES; i++)
        request.addTile(FIRST_X + i / 8, FIRST_Y + i % 8);
    Exception* err = nullptr;
    std::string base = "http://127.0.0.1:" + std::to_string(s.port) + "/tiles?m=24&s=PELOXDEV&l=0";
    MNET::URL url(String(base.c_str()).append(request.query()), err);
    std::string get = "GET /tiles HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(s.port) + "\r\n\r\n";
    TileAnswerReader reader;
    std::vector<char> posixBuf(65536);
    bool ok = true;
    timeSideBySide(
        state, "posix/ours", [&] { ok = ourExchange(url, request, reader, bodySize) && ok; },
        [&] { ok = posixBodyBytes(s.port, get, posixBuf) == bodySize && ok; });
    if (!ok)
        state.SkipWithError("exchange failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bodySize));
}

}  // namespace

BENCHMARK(BM_TileAnswer64)->Unit(benchmark::kMicrosecond);
