// The loopback tile server of the tile download tests.
#include "support/TileServerPeer.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/os/Clock.h"
#include "support/LoopbackSocket.h"

TileServerPeer::TileServerPeer() : peer_([this](int fd) { serve(fd); }) {}

TileServerPeer::TileServerPeer(Serving serving)
    : servingOptions_(std::move(serving)), peer_([this](int fd) { serveBounded(fd); }) {}

// Wakes a connection still waiting in serve, which would otherwise hold on for up to 10 seconds.
TileServerPeer::~TileServerPeer() {
    releaseStall();
}

// The query is already begun, so a client adds its z and t with "&"; queryValue finds them at any
// position.
std::string TileServerPeer::baseUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path + "?m=24&s=PELOXDEV&l=0";
}

// Takes a port by listening on it and closes the socket again, so that nothing listens there when
// the client connects.
std::string TileServerPeer::refusedBaseUrl() {
    int port = 0;
    int fd = loopback::listen(1, port);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/tiles?m=24&s=PELOXDEV&l=0";
}

// A file that can't be opened gives an empty string, not an error.
std::string TileServerPeer::fixture(const std::string& name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mtiles/tiles/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Asked only for tiles without an entry in the table. It is called with lock_ held, so it must not
// call back into a method here that takes the lock.
void TileServerPeer::setFallback(std::function<Answer(int z, int x, int y)> answers) {
    std::lock_guard<std::mutex> g(lock_);
    fallback_ = std::move(answers);
}

void TileServerPeer::setTile(int z, int x, int y, const Answer& answer) {
    std::lock_guard<std::mutex> g(lock_);
    table_[std::make_tuple(z, x, y)] = answer;
}

void TileServerPeer::setData(int z, int x, int y, const std::string& bytes, const std::string& credit) {
    Answer a;
    a.kind = Answer::Data;
    a.bytes = bytes;
    a.credit = credit;
    setTile(z, x, y, a);
}

void TileServerPeer::setNotReady(int z, int x, int y, int delayMs) {
    Answer a;
    a.kind = Answer::NotReady;
    a.delayMs = delayMs;
    setTile(z, x, y, a);
}

void TileServerPeer::setHeaderStyle(HeaderStyle style) {
    std::lock_guard<std::mutex> g(lock_);
    style_ = style;
}

// The settings of one path add up in one script, keyed by the path without its query; a status of
// 0 or 200 leaves the normal answer in place.
void TileServerPeer::setStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> g(lock_);
    paths_[path].status = status;
}

void TileServerPeer::setCutBody(const std::string& path, int bytes) {
    std::lock_guard<std::mutex> g(lock_);
    paths_[path].cut = bytes;
}

// Turning a stall on also takes back an earlier release, or the wait in serve would end at once.
// Turning it off affects later requests only; releaseStall wakes one that is already waiting.
void TileServerPeer::setStall(const std::string& path, bool on) {
    std::lock_guard<std::mutex> g(lock_);
    paths_[path].stall = on;
    if (on)
        stallReleased_ = false;
}

// Clears the stall of each path too, so later requests aren't held until setStall is called again.
void TileServerPeer::releaseStall() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stallReleased_ = true;
        for (auto& p : paths_)
            p.second.stall = false;
    }
    stallChanged_.notify_all();
}

bool TileServerPeer::stalling() {
    std::lock_guard<std::mutex> g(lock_);
    return stalling_;
}

void TileServerPeer::setRawAnswer(const std::string& path, const std::string& response) {
    std::lock_guard<std::mutex> g(lock_);
    paths_[path].raw = response;
}

std::vector<TileServerPeer::Request> TileServerPeer::requests() {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

// Counts entries, not requests: a tile named twice in one request counts twice. Requests that got
// a failure status count too, as serve records them before it answers.
int TileServerPeer::sendsOf(int z, int x, int y) {
    std::lock_guard<std::mutex> g(lock_);
    int n = 0;
    for (const Request& r : requests_) {
        if (r.zoom != z)
            continue;
        for (const auto& t : r.tiles)
            if (t.first == x && t.second == y)
                n++;
    }
    return n;
}

namespace {

// The value of query parameter name ("" when absent).
std::string queryValue(const std::string& query, const std::string& name) {
    size_t at = 0;
    while (at < query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string part = query.substr(at, end - at);
        // The "=" is part of the comparison, so "z" doesn't match a parameter such as "zoom=3".
        // The first match wins and its value is returned undecoded.
        if (part.compare(0, name.size() + 1, name + "=") == 0)
            return part.substr(name.size() + 1);
        at = end + 1;
    }
    return std::string();
}

} // namespace

// Lenient parse: "z=12_9&t=3_5;4_5" gives zoom 12, lowest 9 and the tiles (3,5) and (4,5). An
// entry without "_" is skipped, and atoi turns text that isn't a number into 0.
TileServerPeer::Request TileServerPeer::parseTarget(const std::string& target) {
    Request r;
    r.target = target;
    size_t q = target.find('?');
    r.path = target.substr(0, q);
    std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    std::string z = queryValue(query, "z");
    if (!z.empty()) {
        r.zoom = std::atoi(z.c_str());
        size_t u = z.find('_');
        if (u != std::string::npos) {
            r.hasLowest = true;
            r.lowest = std::atoi(z.c_str() + u + 1);
        }
    }
    std::string t = queryValue(query, "t");
    size_t at = 0;
    while (at < t.size()) {
        size_t end = t.find(';', at);
        if (end == std::string::npos)
            end = t.size();
        std::string entry = t.substr(at, end - at);
        size_t u = entry.find('_');
        if (u != std::string::npos)
            r.tiles.emplace_back(std::atoi(entry.c_str()), std::atoi(entry.c_str() + u + 1));
        at = end + 1;
    }
    return r;
}

// n is the tile's position in the answer. For three tiles, Gap numbers the headers 0, 2, 3 and
// NoTileZero 1, 2, 3. Reads style_, so the caller holds lock_.
std::string TileServerPeer::headerName(int n) const {
    switch (style_) {
    case HeaderStyle::LowerCase:
        return "x-tile" + std::to_string(n);
    case HeaderStyle::Gap:
        return "X-tile" + std::to_string(n == 0 ? 0 : n + 1);
    case HeaderStyle::NoTileZero:
        return "X-tile" + std::to_string(n + 1);
    default:
        return "X-tile" + std::to_string(n);
    }
}

std::string TileServerPeer::answerFor(const Request& request) {
    std::lock_guard<std::mutex> g(lock_);
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
    std::string body;
    int n = 0;
    for (const auto& t : request.tiles) {
        int z = request.zoom;
        auto found = table_.find(std::make_tuple(z, t.first, t.second));
        // The table comes first, then the fallback, then a default Answer.
        Answer a = found != table_.end() ? found->second : fallback_ ? fallback_(z, t.first, t.second) : Answer();
        std::string value = "x" + std::to_string(t.first) + "y" + std::to_string(t.second) + "z" + std::to_string(z);
        if (a.kind == Answer::Data) {
            // The offset is taken before the bytes are appended: tiles of 100 and 50 bytes get
            // "o0l100" and "o100l50", and the Content-Length becomes 150. Tiles without data add
            // nothing to the body.
            value += "i1o" + std::to_string(body.size()) + "l" + std::to_string(a.bytes.size());
            body += a.bytes;
        } else if (a.kind == Answer::NotReady) {
            value += "i2d" + std::to_string(a.delayMs);
        } else {
            value += "i0";
        }
        value += "p<" + a.pText + ">c<" + a.credit + ">";
        std::string name = headerName(n++);
        // Puts a contradicting header of the same name ahead of the real one.
        if (style_ == HeaderStyle::Duplicate)
            head += name + ": x0y0z0i0\r\n";
        head += name + ": " + value + "\r\n";
    }
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return head + body;
}

void TileServerPeer::serve(int fd) {
    std::string head = LoopbackPeer::readHead(fd);
    size_t a = head.find(' ');
    size_t b = a == std::string::npos ? a : head.find(' ', a + 1);
    if (b == std::string::npos)
        return;
    Request request = parseTarget(head.substr(a + 1, b - a - 1));
    request.tick = plat::tickMillis();
    PathScript script;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Recorded before any stall, so a test sees the request while its answer is still held
        // back.
        requests_.push_back(request);
        auto found = paths_.find(request.path);
        if (found != paths_.end())
            script = found->second;
    }
    // The script was copied under the lock, so later changes to the path don't alter this answer.
    // The wait gives up after 10 seconds and the answer is then sent anyway.
    if (script.stall) {
        std::unique_lock<std::mutex> g(lock_);
        stalling_ = true;
        stallChanged_.wait_for(g, std::chrono::seconds(10), [this] { return stallReleased_; });
        stalling_ = false;
    }
    if (script.status != 0 && script.status != 200) {
        LoopbackPeer::writeAll(fd, "HTTP/1.0 " + std::to_string(script.status) + " Failed\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    std::string response = script.raw.empty() ? answerFor(request) : script.raw;
    // Shortens only what is sent; the Content-Length keeps the full size. With a body of 100 bytes
    // and a cut of 10, the client is promised 100 and gets 10. A raw response is cut in the same
    // way.
    if (script.cut >= 0) {
        size_t bodyAt = response.find("\r\n\r\n");
        size_t keep = bodyAt + 4 + static_cast<size_t>(script.cut);
        if (bodyAt != std::string::npos && keep < response.size())
            response.resize(keep);
    }
    LoopbackPeer::writeAll(fd, response);
}

namespace {

// A number of at most maxDigits decimal digits (no sign, no blank).
bool digitsValue(const std::string& text, size_t maxDigits, long long& out) {
    if (text.empty() || text.size() > maxDigits)
        return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

const char* reasonOf(int status) {
    return status == 431 ? "Request Header Fields Too Large" : "Bad Request";
}

} // namespace

// Returns 0 and fills out, or returns 400 with the reason in error and out untouched.
int TileServerPeer::readRequest(const std::string& head, int maxTiles, Request& out, std::string& error) {
    // The head must end in a blank line, with CRLF or bare LF; one that broke off earlier is
    // refused.
    const bool whole = (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) ||
                       (head.size() >= 2 && head.compare(head.size() - 2, 2, "\n\n") == 0);
    if (!whole) {
        error = "incomplete request head";
        return 400;
    }
    const size_t lineEnd = head.find('\n');
    std::string line = head.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos || line.substr(0, a) != "GET") {
        error = "not a GET request line";
        return 400;
    }
    const std::string version = line.substr(b + 1);
    // A further space in the request line ends up in version and fails the length check.
    if (version.size() != 8 || version.compare(0, 7, "HTTP/1.") != 0 || version[7] < '0' || version[7] > '9') {
        error = "not an HTTP/1 request";
        return 400;
    }
    const std::string target = line.substr(a + 1, b - a - 1);
    if (target.empty() || target[0] != '/') {
        error = "no path";
        return 400;
    }
    const size_t q = target.find('?');
    const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    Request r;
    r.target = target;
    r.path = target.substr(0, q);
    const std::string z = queryValue(query, "z");
    const size_t u = z.find('_');
    long long zoom = 0, lowest = 0;
    // With no "_" u is npos and the whole value is the zoom; a missing z is empty and fails here.
    if (!digitsValue(z.substr(0, u), 2, zoom) || zoom > 28 ||
        (u != std::string::npos && (!digitsValue(z.substr(u + 1), 2, lowest) || lowest > zoom))) {
        error = "no zoom of 0 to 28";
        return 400;
    }
    r.zoom = static_cast<int>(zoom);
    r.hasLowest = u != std::string::npos;
    r.lowest = static_cast<int>(lowest);
    // Zoom 0 has 4 x 2 tiles. At zoom 28 there are 2^30 columns, so each accepted index has at
    // most 10 digits and fits the int casts below.
    const long long columns = 4LL << zoom, rows = 2LL << zoom;
    const std::string t = queryValue(query, "t");
    size_t at = 0;
    while (at < t.size()) {
        size_t end = t.find(';', at);
        if (end == std::string::npos)
            end = t.size();
        const std::string entry = t.substr(at, end - at);
        const size_t sep = entry.find('_');
        long long x = 0, y = 0;
        if (sep == std::string::npos || !digitsValue(entry.substr(0, sep), 10, x) ||
            !digitsValue(entry.substr(sep + 1), 10, y) || x >= columns || y >= rows) {
            error = "a tile outside the grid of zoom " + std::to_string(zoom);
            return 400;
        }
        // Checked before adding, so the list never outgrows maxTiles. A trailing ";" is accepted,
        // but an empty entry between two is refused.
        if (static_cast<int>(r.tiles.size()) >= maxTiles) {
            error = "more than " + std::to_string(maxTiles) + " tiles";
            return 400;
        }
        r.tiles.emplace_back(static_cast<int>(x), static_cast<int>(y));
        at = end + 1;
    }
    if (r.tiles.empty()) {
        error = "no tile asked";
        return 400;
    }
    out = r;
    return 0;
}

void TileServerPeer::serveBounded(int fd) {
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000. The limit
    // keeps a client that stops reading from blocking a send indefinitely.
    const timeval limit{servingOptions_.sendTimeoutMs / 1000, (servingOptions_.sendTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const std::string head = LoopbackPeer::readHeadBounded(fd, servingOptions_.maxHeadBytes);
    Request request;
    std::string error;
    int status = 0;
    // An oversized head is refused without being parsed.
    if (head.size() > servingOptions_.maxHeadBytes) {
        status = 431;
        error = "request head over " + std::to_string(servingOptions_.maxHeadBytes) + " bytes";
    } else {
        status = readRequest(head, servingOptions_.maxTiles, request, error);
    }
    if (status != 0) {
        if (servingOptions_.log)
            servingOptions_.log("refused: " + error);
        LoopbackPeer::writeAll(fd, "HTTP/1.0 " + std::to_string(status) + " " + reasonOf(status) +
                                       "\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (servingOptions_.log)
        servingOptions_.log("GET " + request.path + " zoom " + std::to_string(request.zoom) + ", " +
                            std::to_string(request.tiles.size()) + " tiles");
    LoopbackPeer::writeAll(fd, answerFor(request));
}
