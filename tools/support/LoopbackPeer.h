// A scripted TCP peer on 127.0.0.1 for network tests: each accepted connection is handed to a handler.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class LoopbackPeer {
public:
    // Runs on the peer's thread for each accepted connection in turn; the descriptor is closed after it.
    using Handler = std::function<void(int fd)>;

    explicit LoopbackPeer(Handler handler);
    // Stops accepting and joins the peer's thread (a running handler is waited for).
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int accepted() const { return accepted_.load(); }

    // Reads up to and including the first empty line (CR LF CR LF or LF LF); what was read when the
    // connection ends or 5 s pass first.
    static std::string readHead(int fd);
    // The same within limit: stops after limit + 1 bytes (a head that long is too long), when the client ends or
    // after 5 s in all, whatever the client sends meanwhile; what follows the empty line goes to rest when given,
    // else it is dropped.
    static std::string readHeadBounded(int fd, size_t limit, std::string* rest = nullptr);
    // Reads exactly n bytes (fewer when the connection ends or 5 s pass).
    static std::string readBytes(int fd, size_t n);
    // Reads until the other side ends the connection (or 5 s pass).
    static std::string readAll(int fd);
    static bool writeAll(int fd, const std::string& bytes);
    // Sends bytes on a connection of its own to 127.0.0.1:port, ends its sending side when endSide, and reads until
    // the other side closes (at most 5 s without a byte); empty when nobody accepts there.
    static std::string exchange(int port, const std::string& bytes, bool endSide);

private:
    void run();

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};
