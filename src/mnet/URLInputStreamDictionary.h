// Named input streams fetched by HTTP GET: a name is a URL, the stream is the body of a successful answer.
#pragma once

#include "mbase/InputStreamDictionary.h"

class URLInputStreamDictionary : public InputStreamDictionary {
public:
    URLInputStreamDictionary() = default;
    ~URLInputStreamDictionary() override = default;

    // The body of a 2xx answer as a new stream (caller owns it; deleting it closes the connection),
    // or null with err set.
    InputStream* open(const String& name, Exception*& err) override;

    // Time-outs in milliseconds (0: none) of the connections opened from now on; see AbstractHttpURLConnection.
    // The exchange time-out bounds a whole fetch, its body read through the stream included.
    void setTimeouts(int connectMs, int readMs, int exchangeMs = 0) {
        connectTimeout = connectMs;
        readTimeout = readMs;
        exchangeTimeout = exchangeMs;
    }

private:
    int connectTimeout = 0;
    int readTimeout = 0;
    int exchangeTimeout = 0;
};
