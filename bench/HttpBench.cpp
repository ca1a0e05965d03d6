// bench-libs: mnet mbase platform
// One HTTP/1.0 exchange with a 1 MB body on loopback: our connection beside a plain buffered POSIX client.
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/System.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/MNET.h"
#include "mnet/URL.h"
#include "../tests/support/LoopbackSocket.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const size_t BODY_SIZE = 1 << 20;

// A loopback server that answers every request with the same 1 MB body, for the life of the process.
class BodyServer {
public:
    BodyServer() {
        body.assign(BODY_SIZE, 'b');
        for (size_t i = 0; i < body.size(); i += 97)
            body[i] = static_cast<char>('a' + i % 26);
        answer = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + body;
        answerFd = ::memfd_create("answer", 0);
        if (::write(answerFd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
            std::abort();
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
            // From the page cache straight to the socket: one copy less than send, so the clients set the pace.
            off_t done = 0;
            while (done < static_cast<off_t>(answer.size())) {
                ssize_t n = ::sendfile(c, answerFd, &done, answer.size() - static_cast<size_t>(done));
                if (n <= 0)
                    break;
            }
            ::close(c);
        }
    }

    std::string body;
    std::string answer;
    int answerFd;
    int fd;
    int port;
};

BodyServer& server() {
    static BodyServer* s = [] {
        System::init();
        MNET::init();
        return new BodyServer;
    }();
    return *s;
}

// One exchange through our connection; false when it did not deliver the whole body.
bool ourExchange(const MNET::URL& url, std::vector<unsigned char>& buf) {
    Exception* err = nullptr;
    HttpURLConnection* c = url.openConnection();
    c->setRequestMethod(String("GET"));
    c->connect(err);
    InputStream* in = err ? nullptr : c->getInputStream();
    size_t total = 0;
    if (in) {
        for (int n; (n = in->read(buf.data(), 0, static_cast<int>(buf.size()), err)) > 0;)
            total += static_cast<size_t>(n);
    }
    bool ok = !err && total == BODY_SIZE && c->getResponseCode() == 200;
    delete err;
    delete in;
    delete c;
    return ok;
}

// The reference: a plain client that reads into a 64 KB buffer and finds the head's end in it.
bool posixExchange(int port, const std::string& request, std::vector<char>& buf) {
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
    return total == BODY_SIZE;
}

// Both clients in turn, each fetching the whole body; the counter is the plain client's time over ours.
void BM_HttpGet1MB(benchmark::State& state) {
    BodyServer& s = server();
    Exception* err = nullptr;
    MNET::URL url(String(("http://127.0.0.1:" + std::to_string(s.port) + "/body").c_str()), err);
    std::string request = "GET /body HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(s.port) + "\r\n\r\n";
    std::vector<unsigned char> ourBuf(65536);
    std::vector<char> posixBuf(65536);
    bool ok = true;
    timeSideBySide(
        state, "posix/ours", [&] { ok = ourExchange(url, ourBuf) && ok; },
        [&] { ok = posixExchange(s.port, request, posixBuf) && ok; });
    if (!ok)
        state.SkipWithError("exchange failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BODY_SIZE));
}

}  // namespace

BENCHMARK(BM_HttpGet1MB)->Unit(benchmark::kMicrosecond);
