// bench-libs: mtiles mnet mawt mutil mbase platform
// A 64-tile answer on loopback: our connection and multi-tile reader (headers, offsets, one block per tile) beside a
// plain buffered POSIX client that reads the same response whole.
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/System.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/MNET.h"
#include "mnet/URL.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileAnswerReader.h"
#include "mtiles/30/TileAnswerSink.h"
#include "mtiles/30/TileRequest.h"
#include "../tests/support/LoopbackSocket.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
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

// A loopback server that answers every request with the same 64-tile answer, as the tile server writes it.
class TileServer {
public:
    TileServer() {
        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
        std::string body;
        for (int i = 0; i < TILES; i++) {
            std::string bytes = tileBytes(i);
            head += "X-tile" + std::to_string(i) + ": x" + std::to_string(FIRST_X + i / 8) + "y" +
                    std::to_string(FIRST_Y + i % 8) + "z" + std::to_string(ZOOM) + "i1o" + std::to_string(body.size()) +
                    "l" + std::to_string(bytes.size()) + "p<>c<Sample Maps>\r\n";
            body += bytes;
        }
        bodySize = body.size();
        answer = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        fd = loopback::listen(64, port);
        std::thread([this] { run(); }).detach();
    }

    void run() {
        for (;;) {
            int c = ::accept(fd, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string head;
            char buf[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                head.append(buf, static_cast<size_t>(n));
            }
            size_t done = 0;
            while (done < answer.size()) {
                ssize_t n = ::send(c, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    std::string answer;
    size_t bodySize;
    int fd;
    int port;
};

TileServer& server() {
    static TileServer* s = [] {
        System::init();
        MNET::init();
        return new TileServer;
    }();
    return *s;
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

// The reference: a plain client that reads the response into a 64 KB buffer and finds the head's end in it.
bool posixExchange(int port, const std::string& request, std::vector<char>& buf, size_t bodySize) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string head;
    size_t total = 0;
    bool inBody = false;
    for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) {
        if (inBody) {
            total += static_cast<size_t>(n);
            continue;
        }
        head.append(buf.data(), static_cast<size_t>(n));
        size_t end = head.find("\r\n\r\n");
        if (end != std::string::npos) {
            inBody = true;
            total = head.size() - end - 4;
        }
    }
    ::close(fd);
    return total == bodySize;
}

// Both clients in turn, each taking the whole answer; the counter is the plain client's time over ours.
void BM_TileAnswer64(benchmark::State& state) {
    TileServer& s = server();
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
        state, "posix/ours", [&] { ok = ourExchange(url, request, reader, s.bodySize) && ok; },
        [&] { ok = posixExchange(s.port, get, posixBuf, s.bodySize) && ok; });
    if (!ok)
        state.SkipWithError("exchange failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bodySize));
}

}  // namespace

BENCHMARK(BM_TileAnswer64)->Unit(benchmark::kMicrosecond);
