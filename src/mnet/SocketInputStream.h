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
    void close(Exception*& err) override;
    int available(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;

private:
    bool eof;
    Socket* socket;
};
