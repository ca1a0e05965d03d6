// HTTP/1.0 client connection for one URL: sends the request, reads the response head, follows redirects.
#pragma once

#include "mnet/AbstractHttpURLConnection.h"

class PushbackInputStream;
class Socket;

class HttpURLConnection : public AbstractHttpURLConnection {
public:
    // Redirects followed in one connect; one more is reported as an error.
    static const int MAX_REDIRECTS = 5;
    // Bounds of a response head.
    static const int MAX_HEADER_LINE = 8192;
    static const int MAX_HEADER_LINES = 100;

    explicit HttpURLConnection(const MNET::URL& url);
    ~HttpURLConnection() override;

    // Sends the request and reads the response head, following redirects. Does nothing once connected.
    void connect(Exception*& err) override;
    // A new stream (caller owns it, deletes it before the connection) at the first body byte; null before
    // connect and after disconnect.
    InputStream* getInputStream() override;
    // Clears the response, closes and deletes the socket and its streams.
    void disconnect() override;

    // The proxy of every connection (empty host: none), kept in the network context.
    static void setProxy(const String& host, int port);
    static bool usingProxy();

private:
    // One request and its response head on the current URL.
    void request(Exception*& err);
    void readResponse(PushbackInputStream* in, Exception*& err);
    // Follows a 3xx answer to its Location; false when there is nothing to follow (or err was set).
    bool followRedirect(int& redirects, Exception*& err);

    Socket* socket;
    OutputStream* out;
    PushbackInputStream* in;
};
