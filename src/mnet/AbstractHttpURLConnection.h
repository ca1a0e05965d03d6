// The HTTP side of a connection: method, request body and header lines, and the parsed response head.
#pragma once

#include "mbase/ByteArrayOutputStream.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mnet/URLConnection.h"

class AbstractHttpURLConnection : public URLConnection {
public:
    explicit AbstractHttpURLConnection(const MNET::URL& url);
    ~AbstractHttpURLConnection() override;

    // The value of the last response line (not the status line) whose key equals name ignoring case; null when none.
    String* getHeaderField(const String& name) override;
    // Key or value of response pair n (pair 0: the status line with an empty key); null outside.
    String* getHeaderField(int n) override;
    String* getHeaderFieldKey(int n) override;
    // A new stream (caller owns it) into the request body, sent after the head by connect.
    OutputStream* getOutputStream() override;
    // Replaces the value of the last pair whose key equals key ignoring case, else appends; null: no value.
    void setRequestProperty(const String& key, const String* value) override;
    void addRequestProperty(const String& key, const String* value) override;

    virtual int getResponseCode();
    virtual void setRequestMethod(const String& m);
    virtual void disconnect();

    const String& getResponseMessage() const { return responseMessage; }

    // Time-outs in milliseconds, 0 (the default) for none: the wait for the server to accept the connection,
    // and the wait for each piece of the answer (head or body), after which the read fails.
    void setConnectTimeout(int timeoutMs) { connectTimeout = timeoutMs > 0 ? timeoutMs : 0; }
    int getConnectTimeout() const { return connectTimeout; }
    void setReadTimeout(int timeoutMs) { readTimeout = timeoutMs > 0 ? timeoutMs : 0; }
    int getReadTimeout() const { return readTimeout; }
    // The limit in milliseconds, 0 (the default) for none, on the whole exchange from connect on: connecting,
    // sending, the head, redirects and the body. A peer that trickles its answer cannot hold the exchange longer;
    // a read or connect past it fails.
    void setExchangeTimeout(int timeoutMs) { exchangeTimeout = timeoutMs > 0 ? timeoutMs : 0; }
    int getExchangeTimeout() const { return exchangeTimeout; }

protected:
    // Deletes every (key, value) pair of pairs.
    static void clearPairs(Vector& pairs);

    String method;
    ByteArrayOutputStream body;
    Vector responseHeaders;    // (key, value) pairs; value null for a line without ':'
    Vector requestProperties;  // (key, value) pairs in insertion order
    String responseMessage;
    int responseCode;
    int connectTimeout = 0;
    int readTimeout = 0;
    int exchangeTimeout = 0;
};
