// One open file of the map store's storage, read and written at explicit positions.
#pragma once

#include <cstdint>

// Writes may stay in volatile caches until sync; only synced bytes and lengths survive a power loss.
class StoreMediumFile {
public:
    virtual ~StoreMediumFile() = default;

    // The current length in bytes, or -1 when it cannot be told.
    virtual int64_t length() = 0;
    // Reads at most length bytes at position; the count read, 0 at the end of the file, -1 on error.
    virtual int read(int64_t position, unsigned char* buffer, int length) = 0;
    // Writes all length bytes at position, growing the file as needed; false when not all were written.
    virtual bool write(int64_t position, const unsigned char* buffer, int length) = 0;
    // Cuts or extends (with zeros) the file; false when the length could not be set.
    virtual bool setLength(int64_t length) = 0;
    // Makes everything written so far durable; false when the storage reports a failure.
    virtual bool sync() = 0;
};
