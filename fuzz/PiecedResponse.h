// Fuzzing helper: an HTTP connection whose response arrives from the input in pieces, through the block reader and
// the pushback stream, as a socket's bytes reach the connection. The first one made starts the system.
#pragma once

#include "PiecesInputStream.h"
#include "mbase/Exception.h"
#include "mbase/PushbackInputStream.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mnet/BlockInputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"

class PiecedResponse {
public:
    // bytes must outlive the response; piece is the most one read hands out, block the block reader's size.
    PiecedResponse(const unsigned char* bytes, int size, int piece, int block, bool failAtEnd)
        : url(plainURL()), connection(url),
          in(new BlockInputStream(new PiecesInputStream(bytes, size, piece, failAtEnd), block), true, 2) {}

    // Reads the status line and the head; true when they were read without error.
    bool readHead() {
        Exception* err = nullptr;
        connection.readResponse(&in, err);
        bool read = err == nullptr;
        delete err;
        return read;
    }

private:
    static MNET::URL plainURL() {
        static const bool started = [] {
            System::init();
            return true;
        }();
        (void)started;
        Exception* err = nullptr;
        MNET::URL url(String("http://h/x"), err);
        delete err;
        return url;
    }

    MNET::URL url;

public:
    HttpURLConnection connection;
    PushbackInputStream in;
};
