// Client sockets over BSD sockets, safe to close from another thread while a reader is blocked.
#include "platform/net/NetSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace plat {

struct NetSocket {
    std::mutex lock;
    int fd = -1;
    bool closed = false;   // no new call may start
    bool released = false; // the owner gave up its hold
    int users = 0;         // calls running on fd right now
};

namespace {

// Releases the descriptor once closed and unused; frees the record once also released. Called under lock.
// Returns true when the record must be deleted by the caller (after unlocking).
bool settleLocked(NetSocket* s) {
    if (!s->closed || s->users > 0)
        return false;
    if (s->fd >= 0) {
        ::close(s->fd);
        s->fd = -1;
    }
    return s->released;
}

// Marks a call as using the descriptor; -1 when the socket is closed.
int enter(NetSocket* s) {
    std::lock_guard<std::mutex> g(s->lock);
    if (s->closed || s->fd < 0)
        return -1;
    ++s->users;
    return s->fd;
}

void leave(NetSocket* s) {
    bool free;
    {
        std::lock_guard<std::mutex> g(s->lock);
        --s->users;
        free = settleLocked(s);
    }
    if (free)
        delete s;
}

}  // namespace

NetSocket* netSocketCreate(bool stream, int& error) {
    int fd = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // Closing drops the connection at once instead of waiting for a graceful end.
    struct linger lg;
    lg.l_onoff = 1;
    lg.l_linger = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    NetSocket* s = new NetSocket;
    s->fd = fd;
    return s;
}

namespace {

// A connect that waits at most timeoutMs for the peer: the socket is non-blocking only during the attempt.
int connectWithin(int fd, const sockaddr_in& sa, int timeoutMs) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return errno;
    int result = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0)
        result = errno;
    if (result == EINPROGRESS || result == EINTR) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result = ETIMEDOUT;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                result = errno;
                break;
            }
            if (r == 0)
                continue;  // the deadline check above ends the wait
            socklen_t len = sizeof result;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &len) < 0)
                result = errno;
            break;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return result;
}

}  // namespace

int netSocketConnect(NetSocket* s, const uint8_t address[4], int port, int& error, int timeoutMs) {
    int fd = enter(s);
    if (fd < 0) {
        error = EBADF;
        return -1;
    }
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&sa.sin_addr, address, 4);
    int r = 0;
    if (timeoutMs > 0) {
        int result = connectWithin(fd, sa, timeoutMs);
        if (result != 0) {
            error = result;
            r = -1;
        }
    } else {
        do {
            r = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        } while (r < 0 && errno == EINTR);
        if (r < 0)
            error = errno;
    }
    leave(s);
    return r < 0 ? -1 : 0;
}

int netSocketSetReceiveTimeout(NetSocket* s, int timeoutMs, int& error) {
    int fd = enter(s);
    if (fd < 0) {
        error = EBADF;
        return -1;
    }
    timeval tv{};
    if (timeoutMs > 0) {
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = (timeoutMs % 1000) * 1000;
    }
    int r = ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (r < 0)
        error = errno;
    leave(s);
    return r < 0 ? -1 : 0;
}

int netSocketSend(NetSocket* s, const uint8_t* buf, int len, int& error) {
    // A negative count would reach the system as a huge unsigned one.
    if (len < 0) {
        error = EINVAL;
        return -1;
    }
    int fd = enter(s);
    if (fd < 0) {
        error = EBADF;
        return -1;
    }
    ssize_t n;
    do {
        n = ::send(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        error = errno;
    leave(s);
    return n < 0 ? -1 : static_cast<int>(n);
}

namespace {

// One receive into the first count of the two pieces; see netSocketReceive for the ends and errors.
int receiveInto(NetSocket* s, iovec* pieces, int count, int& error) {
    // A socket closed here (also while this call was blocked, by a shutdown from another thread)
    // reads as the end of the data.
    int fd = enter(s);
    if (fd < 0)
        return 0;
    ssize_t n;
    do {
        n = count == 1 ? ::recv(fd, pieces[0].iov_base, pieces[0].iov_len, 0) : ::readv(fd, pieces, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        std::lock_guard<std::mutex> g(s->lock);
        if (s->closed)
            n = 0;
        else
            error = (errno == EAGAIN || errno == EWOULDBLOCK) ? ETIMEDOUT : errno;
    }
    leave(s);
    return n < 0 ? -1 : static_cast<int>(n);
}

}  // namespace

int netSocketReceive(NetSocket* s, uint8_t* buf, int len, int& error) {
    if (len < 0) {
        error = EINVAL;
        return -1;
    }
    iovec piece{buf, static_cast<size_t>(len)};
    return receiveInto(s, &piece, 1, error);
}

int netSocketReceiveScatter(NetSocket* s, uint8_t* first, int firstLen, uint8_t* second, int secondLen, int& error) {
    // A negative count would reach the system as a huge unsigned one.
    if (firstLen < 0 || secondLen < 0) {
        error = EINVAL;
        return -1;
    }
    // The count answered must fit an int: the second buffer is taken only as far as that allows.
    if (secondLen > INT_MAX - firstLen)
        secondLen = INT_MAX - firstLen;
    iovec pieces[2] = {{first, static_cast<size_t>(firstLen)}, {second, static_cast<size_t>(secondLen)}};
    return receiveInto(s, pieces, 2, error);
}

int netSocketAvailable(NetSocket* s) {
    int fd = enter(s);
    if (fd < 0)
        return -1;
    int count = 0;
    int r = ::ioctl(fd, FIONREAD, &count);
    leave(s);
    return r < 0 ? -1 : count;
}

void netSocketClose(NetSocket* s) {
    std::lock_guard<std::mutex> g(s->lock);
    if (s->closed)
        return;
    s->closed = true;
    // Only a call running in another thread needs the shutdown to wake it; otherwise the close below follows now.
    if (s->fd >= 0 && s->users > 0)
        ::shutdown(s->fd, SHUT_RDWR);
    settleLocked(s);
}

void netSocketRelease(NetSocket* s) {
    bool free;
    {
        std::lock_guard<std::mutex> g(s->lock);
        if (!s->closed) {
            s->closed = true;
            if (s->fd >= 0 && s->users > 0)
                ::shutdown(s->fd, SHUT_RDWR);
        }
        s->released = true;
        free = settleLocked(s);
    }
    if (free)
        delete s;
}

}  // namespace plat
