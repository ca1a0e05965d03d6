// Client socket: create, look the host up, connect; the streams and the close that several holders share.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Object.h"
#include "mbase/String.h"
#include "mnet/InetAddress.h"

class Exception;
class InputStream;
class OutputStream;

namespace plat {
struct NetSocket;
}

class Socket : public Object {
public:
    // Unconnected; connect follows.
    Socket();
    Socket(const String& host, int port, Exception*& err, bool stream);
    Socket(const InetAddress& addr, int port, Exception*& err, bool stream);
    ~Socket() override;

    void connect(const String& host, int port, Exception*& err, bool stream);

    // Time-outs in milliseconds, 0 for none: the wait for the peer in connect, and each later read (a read
    // that runs out fails). Set before connect.
    void setConnectTimeout(int timeoutMs) { connectTimeout = timeoutMs; }
    void setSoTimeout(int timeoutMs) { soTimeout = timeoutMs; }
    // The tick (plat::tickMillis) by which connect and every read must be done, 0 for none: each wait is cut to
    // what is left of it, and a read or connect at or past it fails at once. Set before connect.
    void setDeadline(uint64_t tick) { deadline = tick; }
    // Whether the last failure was a wait that ran out (the read time-out or the deadline).
    bool timedOut() const;

    // New streams over this socket, owned by the caller; the socket must outlive them.
    InputStream* getInputStream();
    OutputStream* getOutputStream();

    int getLastError() const { return lastError; }
    const String& getLastErrorText() const { return errorText; }
    int getPort() const { return port; }
    InetAddress getInetAddress() const { return address; }

    // The platform part. Create and connect: 0 or -1. Write: len, or -1 when not all was sent.
    // Read: the count, 0 at the peer's end, negative on error or without a socket.
    int socketCreate(bool stream);
    int socketConnect(const InetAddress& to, int port);
    int socketWrite(const unsigned char* buf, int len);
    int socketRead(unsigned char* buf, int len);
    // One read filling buf before spare: the total count, as socketRead.
    int socketReadScatter(unsigned char* buf, int len, unsigned char* spare, int spareLen);
    int socketAvailable();
    // Closes the connection; safe from another thread, where it wakes a blocked read or connect. A close before the
    // socket is created holds too: the socket then never connects.
    void socketClose();
    void socketRelease();

    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

private:
    void recordError(int code, const String& text);
    // Before a receive: bounds it by what is left of the deadline; false (the error recorded) when none is left.
    bool boundReceive();

    int lastError;
    String errorText;
    InetAddress address;
    int port;
    int connectTimeout = 0;
    int soTimeout = 0;
    uint64_t deadline = 0;
    // Read by a close from another thread (an aborted request) while the owner creates the socket.
    std::atomic<plat::NetSocket*> handle;
    // Set by the first close: a handle created afterwards is closed at once. Each side writes its own field before it
    // reads the other's, so at least one of them sees both and closes the handle.
    std::atomic<bool> closed{false};
};
