// A scripted TCP peer on 127.0.0.1 for network tests.
#include "support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits until fd is readable; false after 5 s.
bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) > 0;
}

}  // namespace

int LoopbackPeer::listenLoopback(int backlog, int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa;
    // The port left at zero makes bind pick a free one, which getsockname reads back below.
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen failed");
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return fd;
}

LoopbackPeer::LoopbackPeer(Handler handler) : handler_(std::move(handler)) {
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns.
    listenFd_ = listenLoopback(16, port_);
    thread_ = std::thread([this] { run(); });
}

LoopbackPeer::~LoopbackPeer() {
    // The thread sees this within one 50 ms poll, or once a running handler returns; the listening
    // socket is closed only after the thread has ended.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

void LoopbackPeer::run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted_;
        // Connections are served one after another on this thread, and the handler must leave fd
        // open, as it is closed here.
        handler_(fd);
        ::close(fd);
    }
}

std::string LoopbackPeer::readHead(int fd) {
    std::string head;
    char c;
    // Read byte by byte so that nothing after the empty line is taken: the body stays in the
    // socket for readBytes.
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

std::string LoopbackPeer::readBytes(int fd, size_t n) {
    std::string out;
    char buf[65536];
    while (out.size() < n && waitReadable(fd)) {
        // Asks for no more than is still due: with n = 70000, a full first read of 65536 leaves
        // 4464 for the next.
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
    // Ends when the client closes, on an error or after 5 s of silence, and keeps what came so
    // far.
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
        // Without MSG_NOSIGNAL, writing to a client that has gone could raise SIGPIPE and end the
        // test program.
        ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<size_t>(r);
    }
    return true;
}
