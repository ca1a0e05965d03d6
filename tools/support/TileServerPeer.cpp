// The loopback tile server of the tile download tests.
#include "support/TileServerPeer.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/os/Clock.h"
#include "support/LoopbackSocket.h"

TileServerPeer::TileServerPeer() : peer_([this](int fd) { serve(fd); }) {}

TileServerPeer::~TileServerPeer() {
    releaseStall();
}

std::string TileServerPeer::baseUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path + "?m=24&s=PELOXDEV&l=0";
}

std::string TileServerPeer::refusedBaseUrl() {
    int port = 0;
    int fd = loopback::listen(1, port);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/tiles?m=24&s=PELOXDEV&l=0";
}

std::string TileServerPeer::fixture(const std::string& name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mtiles/tiles/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

void TileServerPeer::setStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> g(lock_);
    paths_[path].status = status;
}

void TileServerPeer::setCutBody(const std::string& path, int bytes) {
    std::lock_guard<std::mutex> g(lock_);
    paths_[path].cut = bytes;
}

void TileServerPeer::setStall(const std::string& path, bool on) {
    std::lock_guard<std::mutex> g(lock_);
    paths_[path].stall = on;
    if (on)
        stallReleased_ = false;
}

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
        if (part.compare(0, name.size() + 1, name + "=") == 0)
            return part.substr(name.size() + 1);
        at = end + 1;
    }
    return std::string();
}

} // namespace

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
        Answer a = found != table_.end() ? found->second : fallback_ ? fallback_(z, t.first, t.second) : Answer();
        std::string value = "x" + std::to_string(t.first) + "y" + std::to_string(t.second) + "z" + std::to_string(z);
        if (a.kind == Answer::Data) {
            value += "i1o" + std::to_string(body.size()) + "l" + std::to_string(a.bytes.size());
            body += a.bytes;
        } else if (a.kind == Answer::NotReady) {
            value += "i2d" + std::to_string(a.delayMs);
        } else {
            value += "i0";
        }
        value += "p<" + a.pText + ">c<" + a.credit + ">";
        std::string name = headerName(n++);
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
        requests_.push_back(request);
        auto found = paths_.find(request.path);
        if (found != paths_.end())
            script = found->second;
    }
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
    if (script.cut >= 0) {
        size_t bodyAt = response.find("\r\n\r\n");
        size_t keep = bodyAt + 4 + static_cast<size_t>(script.cut);
        if (bodyAt != std::string::npos && keep < response.size())
            response.resize(keep);
    }
    LoopbackPeer::writeAll(fd, response);
}
