// Thin client-socket functions over BSD sockets: create, connect, send, receive, bytes waiting, close.
#pragma once

#include <cstdint>

namespace plat {

// A socket record. A close from any thread shuts the connection down at once (waking a blocked reader);
// the descriptor itself is released only when no call is still using it.
struct NetSocket;

// Creates an internet socket (TCP when stream, else UDP) with lingering on and a linger time of 0.
// Returns null and stores the system error in error on failure.
NetSocket* netSocketCreate(bool stream, int& error);

// Connects to the IPv4 address (network byte order, first byte first) and port. 0 or -1 with error set.
// A time-out of 1 ms or more bounds the wait for the peer (ETIMEDOUT when it runs out); 0 or negative: no bound.
int netSocketConnect(NetSocket* s, const uint8_t address[4], int port, int& error, int timeoutMs = 0);

// Bounds every later receive to timeoutMs (1 ms or more); 0 or negative removes the bound. A receive that
// runs out fails with ETIMEDOUT. 0 or -1 with error set.
int netSocketSetReceiveTimeout(NetSocket* s, int timeoutMs, int& error);

// One send of at most len bytes; never raises SIGPIPE. Returns the count sent, or -1 with error set
// (EINVAL for a negative len).
int netSocketSend(NetSocket* s, const uint8_t* buf, int len, int& error);

// One receive of at most len bytes: the count; 0 at the peer's end or once the socket was closed here
// (a receive blocked in another thread then returns 0 too); -1 with error set on failure (EINVAL for a
// negative len).
int netSocketReceive(NetSocket* s, uint8_t* buf, int len, int& error);

// One receive into two buffers: first is filled before any byte goes to second, so bytes beyond firstLen that are
// already there arrive without a receive of their own. The total count (at most firstLen + secondLen), with the
// same ends, errors and time-out as netSocketReceive (EINVAL for a negative length).
int netSocketReceiveScatter(NetSocket* s, uint8_t* first, int firstLen, uint8_t* second, int secondLen, int& error);

// Bytes that can be read without blocking, or -1.
int netSocketAvailable(NetSocket* s);

// Shuts the connection down and closes it; later calls fail. A second close does nothing.
void netSocketClose(NetSocket* s);

// Closes when still open and gives up the caller's hold on the record; the record is freed by the
// last call still using it.
void netSocketRelease(NetSocket* s);

}  // namespace plat
