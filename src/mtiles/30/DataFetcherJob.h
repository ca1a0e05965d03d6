// One download of the pool: its URL, where its bytes go, who hears of it, and its retry state.
#pragma once

#include <cstdint>

#include "mbase/Object.h"
#include "mbase/String.h"

class DataFetcherListener;

class DataFetcherJob : public Object {
public:
    DataFetcherJob(const String& url, unsigned char** holder, DataFetcherListener* listener)
        : url(url), holder(holder), listener(listener) {}

    // Due when it was never looked at (its retry start then becomes now) or when its retry delay has passed since
    // its retry start; a due job's retry start returns to 0 and it counts one more attempt.
    bool takeIfDue(int64_t now) {
        if (retryStart == 0)
            retryStart = now;
        if (now - retryStart < retryDelay)
            return false;
        retryStart = 0;
        ++attempts;
        return true;
    }

    String url;
    unsigned char** holder;          // not owned; receives the bytes of a finished download
    DataFetcherListener* listener;   // not owned
    int attempts = 0;
    int64_t retryStart = 0;          // milliseconds; 0: not started
    int64_t retryDelay = 0;          // milliseconds
};
