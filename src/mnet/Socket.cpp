// Client socket: creation, host lookup, connect, and the platform calls on its handle.
#include "mnet/Socket.h"

#include "mbase/Assert.h"
#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mnet/SocketInputStream.h"
#include "mnet/SocketOutputStream.h"
#include "mnet/UnknownHostException.h"
#include "platform/net/NetSocket.h"
#include "platform/os/Clock.h"

#include <cerrno>
#include <climits>

// Opens and runs one client connection through the platform's socket record held in handle. A
// connection is made in order: socketCreate, a host lookup if needed, then socketConnect; reads
// and writes work on the same handle afterwards. Failures leave a code in lastError, which
// timedOut inspects, while the connecting calls also hand the caller an exception. Closing and
// releasing are separate steps: socketClose ends the connection but keeps the record, and
// socketRelease gives the record up.
Socket::Socket() : lastError(0), port(0), handle(nullptr) {}

Socket::Socket(const String& host, int port, Exception*& err, bool stream) : Socket() {
    connect(host, port, err, stream);
}

// Skips the lookup because the address is already known. When connecting fails the connection is
// closed at once, but the record stays until the destructor releases it.
Socket::Socket(const InetAddress& addr, int port, Exception*& err, bool stream) : Socket() {
    address = addr;
    this->port = port;
    if (socketCreate(stream) != 0) {
        err = new IOException(String("Socket::Socket(): creation failed"));
        return;
    }
    if (socketConnect(address, port) != 0) {
        socketClose();
        err = new IOException(String("Socket::Socket(): connect failed"));
    }
}

Socket::~Socket() {
    // Close must come first: after the release handle is null and a close would find nothing to
    // end.
    socketClose();
    socketRelease();
}

// Used where a readable reason exists; failed reads and writes set lastError alone, so errorText
// can belong to an earlier failure.
void Socket::recordError(int code, const String& text) {
    lastError = code;
    errorText = text;
    Log::getLog()->log(errorText, 4);
}

void Socket::connect(const String& host, int port, Exception*& err, bool stream) {
    // A socket connects once: the platform record must not exist yet.
    const plat::NetSocket* pd = handle;
    MASSERT(!pd);
    this->port = port;
    // An error already pending from the caller stops the work here; only the port has been stored.
    if (err)
        return;
    // Creating before the lookup means a close from another thread during the lookup already finds
    // a handle.
    if (socketCreate(stream) != 0) {
        err = new IOException(String("Socket::Socket(): creation failed"));
        return;
    }
    Exception* lookupError = nullptr;
    InetAddress* addr = InetAddress::getByName(&host, lookupError);
    if (lookupError) {
        // The class test guards the cast: only an unknown-host error carries a system code, other
        // errors count as 0.
        lastError = lookupError->instanceof(OID_UNKNOWNHOSTEXCEPTION)
                        ? static_cast<UnknownHostException*>(lookupError)->getErrorCode()
                        : 0;
        errorText = lookupError->getMessage();
        delete lookupError;
        delete addr;
        err = new IOException(String("Socket::connect():\tunknown\thost. Errorcode=") + lastError + "," + errorText);
        return;
    }
    if (!addr) {
        Log::getLog()->log(String("connect: host ") + host + " at\t" + port + " not found", 4);
        err = new IOException(String("Socket::connect(): host not found"));
        return;
    }
    address = *addr;
    delete addr;
    if (socketConnect(address, port) != 0)
        err = new IOException(String("Socket::Socket(): connect failed (") + address.getHostName() + ":" + port + ")");
}

InputStream* Socket::getInputStream() {
    return new SocketInputStream(this);
}

OutputStream* Socket::getOutputStream() {
    return new SocketOutputStream(this);
}

int Socket::socketCreate(bool stream) {
    const plat::NetSocket* pd = handle;
    MASSERT(!pd);
    int code = 0;
    plat::NetSocket* created = plat::netSocketCreate(stream, code);
    // A receive time-out that cannot be set counts as a failed creation, so no socket runs without
    // the limit it was given.
    if (created && soTimeout > 0 && plat::netSocketSetReceiveTimeout(created, soTimeout, code) != 0) {
        plat::netSocketRelease(created);
        created = nullptr;
    }
    // The store must precede the test of closed. Tested first, a close landing between the two
    // steps would see a null handle and the new socket would stay open.
    handle = created;
    // A close that found no handle yet: the connect that follows fails instead of reaching the peer.
    if (created && closed)
        plat::netSocketClose(created);
    if (handle)
        return 0;
    recordError(code, String("Socket::socketCreate(): failed, reason: ") + code);
    return -1;
}

namespace {

// The wait of at most limitMs (0: no limit) that ends by deadline (0: none); -1 when the deadline has passed.
int waitWithin(int limitMs, uint64_t deadline) {
    // With 2000 ms left, a limit of 5000 gives 2000, a limit of 1000 gives 1000 and no limit gives
    // 2000.
    if (deadline == 0)
        return limitMs;
    const uint64_t now = plat::tickMillis();
    // Equality counts as passed: it would otherwise yield 0, which means no limit. The test also
    // keeps the unsigned subtraction from wrapping.
    if (now >= deadline)
        return -1;
    const uint64_t left = deadline - now;
    if (limitMs > 0 && static_cast<uint64_t>(limitMs) <= left)
        return limitMs;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

bool Socket::timedOut() const {
    return lastError == ETIMEDOUT;
}

// The time-out set at creation is enough without a deadline. With one, it is set anew before each
// read, since the time left shrinks. Callers check handle first.
bool Socket::boundReceive() {
    if (deadline == 0)
        return true;
    const int wait = waitWithin(soTimeout, deadline);
    int code = 0;
    if (wait > 0 && plat::netSocketSetReceiveTimeout(handle, wait, code) == 0)
        return true;
    // A passed deadline is stored as ETIMEDOUT so that timedOut recognises it; otherwise the
    // platform's code is kept.
    lastError = wait < 0 ? ETIMEDOUT : code;
    return false;
}

int Socket::socketConnect(const InetAddress& to, int toPort) {
    if (!handle) {
        recordError(0, String("connect failed, reason: invalid socket: ") + 0);
        return -1;
    }
    const int wait = waitWithin(connectTimeout, deadline);
    if (wait < 0) {
        recordError(ETIMEDOUT, String("connect failed, reason: the deadline has passed"));
        return -1;
    }
    int code = 0;
    if (plat::netSocketConnect(handle, to.getAddress(), toPort, code, wait) == 0)
        return 0;
    recordError(code, String("connect failed, reason: ") + code);
    return -1;
}

int Socket::socketWrite(const unsigned char* buf, int len) {
    if (len < 1)
        return len;
    if (!handle)
        return -1;
    int done = 0;
    // One send may take only part: if 600 of 1000 bytes go out, the next starts at buf + 600 with
    // 400 left.
    while (done < len) {
        int code = 0;
        int n = plat::netSocketSend(handle, buf + done, len - done, code);
        // A count of 0 is a failure too, or the loop could repeat without progress.
        if (n <= 0) {
            lastError = code;
            return -1;
        }
        done += n;
    }
    return len;
}

int Socket::socketRead(unsigned char* buf, int len) {
    if (!handle || !boundReceive())
        return -1;
    int code = 0;
    int n = plat::netSocketReceive(handle, buf, len, code);
    if (n < 0)
        lastError = code;
    return n;
}

int Socket::socketReadScatter(unsigned char* buf, int len, unsigned char* spare, int spareLen) {
    if (!handle || !boundReceive())
        return -1;
    int code = 0;
    int n = plat::netSocketReceiveScatter(handle, buf, len, spare, spareLen, code);
    if (n < 0)
        lastError = code;
    return n;
}

int Socket::socketAvailable() {
    if (!handle)
        return -1;
    return plat::netSocketAvailable(handle);
}

void Socket::socketClose() {
    // The flag is written before handle is read, the mirror of socketCreate. It is never reset, so
    // a closed socket cannot be used for a new connection.
    closed = true;
    plat::NetSocket* h = handle;
    if (h)
        plat::netSocketClose(h);
}

// Clearing handle makes a second call harmless. No other thread may still be using the record at
// this point.
void Socket::socketRelease() {
    if (!handle)
        return;
    plat::netSocketRelease(handle);
    handle = nullptr;
}
