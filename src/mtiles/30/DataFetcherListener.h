// Receiver of a download pool job's outcome.
#pragma once

class DataFetcherListener {
public:
    // Outcome codes.
    static constexpr int ALREADY_QUEUED = 1;  // the URL is waiting or running already (value -1)
    static constexpr int DONE = 2;            // value: the number of bytes, handed to the job's holder
    static constexpr int FAILED = 4;          // value 0

    virtual ~DataFetcherListener() = default;
    // Called on the pool's thread (or the enqueuing one for ALREADY_QUEUED), without the pool's lock held.
    virtual void fetched(int code, int value) = 0;
};
