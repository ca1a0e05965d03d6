// HTTP/1.0 client connection for one URL: sends the request, reads the response head, follows redirects.
#pragma once

#include <cstdint>

#include "mbase/Mutex.h"
#include "mnet/AbstractHttpURLConnection.h"

class BlockInputStream;
class HttpBodyInputStream;
class PushbackInputStream;
class Socket;

class HttpURLConnection : public AbstractHttpURLConnection {
public:
    // Redirects followed in one connect; one more is reported as an error.
    static const int MAX_REDIRECTS = 5;
    // The socket is received in blocks of this size; the head is parsed from the block in place. Twice a common
    // 64 KB read: a fast sender has more than that waiting, and each receive less is a system call and an
    // acknowledgement less.
    static const int RECEIVE_BLOCK = 131072;
    // Bounds of a response head.
    static const int MAX_HEADER_LINE = 8192;
    static const int MAX_HEADER_LINES = 100;

    explicit HttpURLConnection(const MNET::URL& url);
    ~HttpURLConnection() override;

    // Sends the request and reads the response head, following redirects. Does nothing once connected. A status
    // line other than "HTTP/" version, a blank, three digits and a blank or the line's end, and an answer in a
    // transfer coding (other than "identity") are malformed answers: an IOException.
    void connect(Exception*& err) override;
    // A new stream (caller owns it, deletes it before the connection) at the first body byte; null before
    // connect and after disconnect. The body ends after the Content-Length the head promised (at once for answers
    // that carry none); when the peer ends before it, the read that meets the end reports an IOException.
    InputStream* getInputStream() override;
    // Reads the rest of the body into memory, so that the streams handed out later never wait on the peer; a body
    // longer than maxBytes, cut short or failing is an IOException (the body is then gone). After connect only.
    void bufferBody(int maxBytes, Exception*& err);
    // Clears the response, closes and deletes the socket and its streams.
    void disconnect() override;

    // From any thread: closes the socket of a request under way (waking its blocked reads) and makes later
    // requests of this connection fail.
    void abort();

    // Reads a response head from stream, one byte at a time, into the response pairs, code and message; stream
    // is left at the first body byte. The connection's own stream is read from its block reader in place. A head
    // that ends before the empty line closing it is a cut answer: an IOException, with what was read kept.
    void readResponse(PushbackInputStream* stream, Exception*& err);

    // The proxy of every connection (empty host: none), kept in the network context.
    static void setProxy(const String& host, int port);
    static bool usingProxy();

private:
    // One request and its response head on the current URL.
    void request(Exception*& err);
    // The body length the head promises: 0 when no body follows this head, -1 when it gives none.
    int64_t promisedLength();
    // Follows a 3xx answer to its Location; false when there is nothing to follow (or err was set).
    bool followRedirect(int& redirects, Exception*& err);
    // A body this client cannot read: an answer in a transfer coding (an HTTP/1.0 client asks for none).
    void refuseTransferCoding(Exception*& err);

    // Guards socket and aborted between the requesting thread and abort.
    Mutex socketLock;
    bool aborted = false;
    // The tick by which the exchange must be done (0: no limit), set by connect.
    uint64_t deadline = 0;
    Socket* socket;
    OutputStream* out;
    PushbackInputStream* in;
    BlockInputStream* block;       // right below in, which owns it
    // Over in: counts the body against its promised length; after bufferBody, a stream over the buffered body.
    InputStream* content;
};
