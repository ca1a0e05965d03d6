// Output stream over a connected socket.
#include "mnet/SocketOutputStream.h"

#include "mbase/IOException.h"
#include "mnet/Socket.h"

// Hands bytes to the socket, which sends until all are gone, so a write either completes or sets
// err. close ends the whole connection, its reading side included.
SocketOutputStream::SocketOutputStream(Socket* s) : socket(s) {}

void SocketOutputStream::write(const unsigned char* buf, int off, int len, Exception*& err) {
    if (len < 1)
        return;
    if (socket->socketWrite(buf + off, len) == -1)
        err = new IOException(String("write on socket failed"));
}

void SocketOutputStream::write(int b, Exception*& err) {
    unsigned char one = static_cast<unsigned char>(b & 0xFF);
    write(&one, 0, 1, err);
}

void SocketOutputStream::close(Exception*& err) {
    socket->socketClose();
}
