// A scripted TCP peer on 127.0.0.1 for network tests.
#include "support/LoopbackPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "support/LoopbackSocket.h"

namespace {

// Waits until fd is readable; false after 5 s.
bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A closed or broken connection counts as readable too, and the recv that follows reports it.
    // The 5 s start anew with each call.
    return ::poll(&p, 1, 5000) > 0;
}

}  // namespace

// The socket listens before the thread starts, so a client may connect as soon as the constructor
// returns and waits in the backlog until run accepts it. When listening fails, the exception
// leaves before there is a thread to join.
LoopbackPeer::LoopbackPeer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = loopback::listen(16, port_);
    thread_ = std::thread([this] { run(); });
}

// The listening socket is closed after the join: run still polls it until it sees stop_, and a
// descriptor closed earlier could be reused for something else meanwhile.
LoopbackPeer::~LoopbackPeer() {
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

// Connections are served one after the other on this thread, so a slow handler delays the next
// client and also the destructor.
void LoopbackPeer::run() {
    while (!stop_) {
        // The short wait bounds how long an idle peer takes to notice stop_.
        int fd = loopback::acceptWithin(listenFd_, 50);
        if (fd < 0)
            continue;
        ++accepted_;
        handler_(fd);
        ::close(fd);
    }
}

std::string LoopbackPeer::readHead(int fd) {
    std::string head;
    char c;
    // Reading single bytes leaves whatever follows the empty line in the socket, where readBytes
    // can fetch it. The 5 s apply to each byte, not to the whole head.
    while (waitReadable(fd) && ::recv(fd, &c, 1, 0) == 1) {
        head += c;
        size_t n = head.size();
        if (n >= 2 && head[n - 1] == '\n' && head[n - 2] == '\n')
            break;
        if (n >= 4 && head.compare(n - 4, 4, "\r\n\r\n") == 0)
            break;
    }
    return head;
}

std::string LoopbackPeer::readHeadBounded(int fd, size_t limit, std::string* rest) {
    std::string head;
    // One deadline covers the whole read, so a client that sends a byte now and then cannot
    // stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char chunk[1024];
    while (head.size() <= limit) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        // The request is cut so that head never exceeds limit + 1 bytes: with a limit of 64 and 60
        // bytes read, at most 5 more are taken.
        ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, limit + 1 - head.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        head.append(chunk, static_cast<size_t>(n));
        // The whole head is searched after each chunk, since the empty line may be split between
        // two of them.
        const size_t crlf = head.find("\r\n\r\n");
        const size_t lf = head.find("\n\n");
        // The earlier of the two endings wins. npos is the largest size_t, so it loses against a
        // real position, but adding 4 or 2 to it would wrap round to a small number.
        const size_t end = std::min(crlf == std::string::npos ? std::string::npos : crlf + 4,
                                    lf == std::string::npos ? std::string::npos : lf + 2);
        if (end != std::string::npos) {
            // The remainder has to be copied before the resize below cuts it off.
            if (rest)
                *rest = head.substr(end);
            head.resize(end);
            break;
        }
    }
    return head;
}

std::string LoopbackPeer::readBytes(int fd, size_t n) {
    std::string out;
    char buf[65536];
    while (out.size() < n && waitReadable(fd)) {
        ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0)
            break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

std::string LoopbackPeer::readAll(int fd) {
    std::string out;
    char buf[65536];
    while (waitReadable(fd)) {
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

bool LoopbackPeer::writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take just a part of the bytes, so the loop goes on from done. MSG_NOSIGNAL
        // turns a connection closed by the other side into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

std::string LoopbackPeer::exchange(int port, const std::string& bytes, bool endSide) {
    const int fd = loopback::connect(port);
    if (fd < 0)
        return std::string();
    std::string got;
    // Shutting the sending side lets a peer that reads to the end of input finish, while its
    // answer can still be received here.
    if (writeAll(fd, bytes)) {
        if (endSide)
            ::shutdown(fd, SHUT_WR);
        got = readAll(fd);
    }
    ::close(fd);
    return got;
}
