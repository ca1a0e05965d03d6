// Output stream over a connected socket (not owned); every write is sent completely or reported.
#pragma once

#include "mbase/OutputStream.h"

class Socket;

class SocketOutputStream : public OutputStream {
public:
    explicit SocketOutputStream(Socket* s);

    using OutputStream::write;
    void write(const unsigned char* buf, int off, int len, Exception*& err) override;
    void write(int b, Exception*& err) override;
    void close(Exception*& err) override;

private:
    Socket* socket;
};
