// The tunnel end of the test service: HTTP/1.0 parsing, text decoding, ordered upstream and scripted answers.
#include "support/TunnelPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "protocol/ProtocolTables.h"
#include "support/ByteStrings.h"
#include "support/LoopbackPeer.h"
#include "support/LoopbackSocket.h"

namespace {

// The first match wins and its value is returned without percent-decoding. Comparing with the "="
// included keeps "r" from matching "rb=5". A missing name gives "\x01", which is distinct from the
// empty value of a bare "d=".
std::string param(const std::string& query, const std::string& name) {
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(pos, end - pos);
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        pos = end + 1;
    }
    return std::string("\x01");
}

// The decimal number at the start of s, up to a line end; -1 when there is none or it is out of range.
int64_t number(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number look out of range.
    errno = 0;
    const long long n = std::strtoll(begin, &end, 10);
    // A query value ends at the string's end and a header value at its line end; anything else
    // after the digits gives -1. The "\x01" of a missing parameter has no digits and gives -1 as
    // well.
    if (end == begin || errno != 0 || (*end != 0 && *end != '\r' && *end != '\n'))
        return -1;
    return n;
}

} // namespace

bool TunnelPeer::decodeText(const std::string& text, std::string& out) {
    using namespace protocoltables;
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        // A character's position in the table is the byte it stands for. strchr also finds the
        // terminating zero, so a zero character in the text has to be excluded separately, here
        // and in the two lookups below.
        const char* single = std::strchr(TUNNEL_SINGLE, text[i]);
        if (single && text[i]) {
            out += static_cast<char>(single - TUNNEL_SINGLE);
            continue;
        }
        const char* high = std::strchr(TUNNEL_HIGH, text[i]);
        if (!high || !text[i] || i + 1 >= text.size())
            return false;
        const char* low = std::strchr(TUNNEL_LOW, text[i + 1]);
        if (!low || !text[i + 1])
            return false;
        // Two characters carry one byte, four bits each: positions 4 and 1 give 0x41. The extra
        // step of i then passes the second character. On a failure out keeps what was decoded
        // before it.
        out += static_cast<char>(((high - TUNNEL_HIGH) << 4) | (low - TUNNEL_LOW));
        ++i;
    }
    return true;
}

// openAnswer_ copies from key_, not from the moved-from parameter, which relies on key_ being
// declared first. The thread starts in the body, once all members exist.
TunnelPeer::TunnelPeer(std::string key) : key_(std::move(key)), openAnswer_(key_) {
    listenFd_ = loopback::listen(16, port_);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters: stop_ and the release wake stalled workers, and joining the accept thread
// ensures that no worker is added after the swap. The workers are joined outside the lock because
// respond needs mutex_ to finish.
TunnelPeer::~TunnelPeer() {
    stop_ = true;
    releaseStalls();
    acceptThread_.join();
    ::close(listenFd_);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> g(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& t : workers)
        t.join();
}

void TunnelPeer::setScript(Script script) {
    std::lock_guard<std::mutex> g(mutex_);
    script_ = std::move(script);
}

void TunnelPeer::setService(Service service) {
    std::lock_guard<std::mutex> g(mutex_);
    service_ = std::move(service);
}

void TunnelPeer::setOpenAnswer(std::string letterAndKey) {
    std::lock_guard<std::mutex> g(mutex_);
    openAnswer_ = std::move(letterAndKey);
}

// The bytes are kept after sending, so a client can ask for an earlier offset again. No response
// waits for them: a request answered before this call simply carries less data.
void TunnelPeer::sendDown(const std::string& bytes) {
    std::lock_guard<std::mutex> g(mutex_);
    downstream_ += bytes;
    changed_.notify_all();
}

void TunnelPeer::releaseStalls() {
    std::lock_guard<std::mutex> g(mutex_);
    // Never set back, so replies that ask for a stall after this are answered at once.
    released_ = true;
    changed_.notify_all();
}

std::string TunnelPeer::upstream() {
    std::lock_guard<std::mutex> g(mutex_);
    return upstream_;
}

std::vector<TunnelPeer::Request> TunnelPeer::requests() {
    std::lock_guard<std::mutex> g(mutex_);
    return requests_;
}

bool TunnelPeer::waitFor(const std::function<bool(const std::vector<Request>&, const std::string&)>& pred, int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    // pred is tested before the first wait, so requests that have already arrived count. It runs
    // with mutex_ held and must use its arguments; calling upstream() or requests() from it would
    // deadlock.
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return pred(requests_, upstream_); });
}

void TunnelPeer::acceptLoop() {
    while (!stop_) {
        // The bounded wait lets the loop look at stop_ again when no client connects.
        int fd = loopback::acceptWithin(listenFd_, 50);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> g(mutex_);
        workers_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void TunnelPeer::serve(int fd) {
    std::string head = LoopbackPeer::readHead(fd);
    Request req;
    size_t sp1 = head.find(' ');
    size_t sp2 = head.find(' ', sp1 + 1);
    // A head without two spaces gets no response and is not recorded; the connection is just
    // closed.
    if (sp1 == std::string::npos || sp2 == std::string::npos)
        return;
    req.method = head.substr(0, sp1);
    req.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = req.target.find('?');
    std::string path = req.target.substr(0, q);
    std::string query = q == std::string::npos ? "" : req.target.substr(q + 1);
    req.key = path.size() > 1 ? path.substr(1) : "";
    req.kind = static_cast<int>(number(param(query, "c")));
    req.id = param(query, "id");
    req.rb = number(param(query, "rb"));
    req.bc = number(param(query, "bc"));
    req.r = static_cast<int>(number(param(query, "r")));
    std::string d = param(query, "d");
    if (d != "\x01") {
        req.dataInUrl = true;
        req.text = d;
    }
    // A body replaces any text from "d=", while dataInUrl stays set. The 16 skipped characters are
    // the header's name, colon and space.
    size_t cl = head.find("Content-Length: ");
    if (cl != std::string::npos) {
        const int64_t n = number(head.substr(cl + 16, head.find('\n', cl) - cl - 16));
        if (n > 0)
            req.text = LoopbackPeer::readBytes(fd, static_cast<size_t>(n));
    }
    decodeText(req.text, req.data);
    LoopbackPeer::writeAll(fd, respond(req));
}

std::string TunnelPeer::respond(const Request& req) {
    Service service;
    std::string up;
    Reply reply;
    {
        std::lock_guard<std::mutex> g(mutex_);
        requests_.push_back(req);
        // Client bytes are stored by offset: only the part beyond what the peer holds is new.
        if (req.bc >= 0 && req.bc <= static_cast<int64_t>(upstream_.size())) {
            // With 10 bytes held, bc 6 and 7 bytes of data, the first 4 are already held and the
            // last 3 are appended. A full repeat adds nothing, and an offset beyond the held bytes
            // is left out.
            size_t held = upstream_.size() - static_cast<size_t>(req.bc);
            if (held < req.data.size())
                upstream_ += req.data.substr(held);
        }
        changed_.notify_all();
        service = service_;
        up = upstream_;
        // Runs under mutex_, so a script must not call methods of the peer that take the lock,
        // such as sendDown.
        if (script_)
            reply = script_(req);
    }
    // Called without the lock so that it may use sendDown, and before the body is built so that
    // those bytes can go out in this response. It runs for each request of these kinds, even one
    // that added no bytes, and possibly on two threads at once.
    if (service && req.kind >= 1 && req.kind < 99)
        service(*this, up);
    std::unique_lock<std::mutex> g(mutex_);
    // The wait gives up mutex_, so other requests are served meanwhile. Acknowledgement and data
    // are read afterwards and include what arrived during the stall.
    if (reply.stall)
        changed_.wait_for(g, std::chrono::seconds(10), [&] { return released_ || stop_.load(); });
    if (reply.code != 200)
        return "HTTP/1.0 " + std::to_string(reply.code) + " Scripted\r\nContent-Length: 0\r\n\r\n";
    std::string body = "xxxxxx";  // six bytes the client drops unread
    if (req.kind == 0) {
        body += "x";
        body += 'I';
        body += openAnswer_;
    } else if (reply.letter == 'Y' || reply.letter == 'Z' || req.kind == 99) {
        body += "x";
        body += req.kind == 99 ? 'Y' : reply.letter;
        body += "x";
    } else {
        body += "x";
        body += reply.letter;
        // Any value but -2 is sent as scripted, whatever the peer really holds.
        int64_t ack = reply.ack == -2 ? static_cast<int64_t>(upstream_.size()) : reply.ack;
        body += be32(ack);
        if (reply.noData || req.rb < 0) {
            body += be32(-1);
        } else {
            // The reported offset and the data move together: rb 100 with a shift of -20 reports
            // 80 and sends from byte 80.
            int64_t from = req.rb + reply.offsetShift;
            if (from < 0)
                from = 0;
            body += be32(from);
            // At or past the end of the queued bytes, only the offset is sent; substr would throw
            // for a start beyond the end.
            if (from < static_cast<int64_t>(downstream_.size()))
                body += downstream_.substr(static_cast<size_t>(from));
        }
    }
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
