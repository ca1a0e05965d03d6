// The body stream of an HTTP connection that owns the connection.
#include "mnet/URLConnectionInputStream.h"

#include "mnet/HttpURLConnection.h"

URLConnectionInputStream::URLConnectionInputStream(InputStream* body, HttpURLConnection* connection)
    : FilterInputStream(body, true), connection(connection) {}

URLConnectionInputStream::~URLConnectionInputStream() {
    // The body stream reads from the connection, so it goes first.
    delete in;
    in = nullptr;
    delete connection;
}

void URLConnectionInputStream::dispose(Exception*& err) {
    if (in)
        in->dispose(err);
    delete in;
    in = nullptr;
    delete connection;
    connection = nullptr;
}
