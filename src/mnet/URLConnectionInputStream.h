// The body stream of an HTTP connection that owns the connection: deleting the stream closes its socket.
#pragma once

#include "mbase/FilterInputStream.h"

class HttpURLConnection;

class URLConnectionInputStream : public FilterInputStream {
public:
    // body: the connection's body stream (owned); connection: owned, deleted after the body stream.
    URLConnectionInputStream(InputStream* body, HttpURLConnection* connection);
    ~URLConnectionInputStream() override;

    // Releases the body stream and the connection (closing its socket); the stream is then only to be deleted.
    void dispose(Exception*& err) override;

private:
    HttpURLConnection* connection;
};
