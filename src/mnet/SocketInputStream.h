// Input stream over a connected socket (not owned); the end of the peer's data reads as -1.
#pragma once

#include "mbase/InputStream.h"

#include <cstdint>

class Socket;

class SocketInputStream : public InputStream {
public:
    explicit SocketInputStream(Socket* s);

    using InputStream::read;
    int read(unsigned char* buf, int off, int len, Exception*& err) override;
    int read(Exception*& err) override;
    // One receive filling buf from off with up to len bytes, then spare with up to spareLen: the total count,
    // -1 at the end (after an error with err set). A reader that takes its bytes and keeps what came after them
    // needs no second receive for those.
    int readScatter(unsigned char* buf, int off, int len, unsigned char* spare, int spareLen, Exception*& err);
    void close(Exception*& err) override;
    int available(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;

private:
    // The error of a failed receive, telling a wait that ran out from other failures.
    Exception* readFailure() const;

    bool eof;
    Socket* socket;
};
