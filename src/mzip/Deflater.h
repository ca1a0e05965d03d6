// Compressor over zlib: sync-flushed output until finish, then the stream's end.
#pragma once

#include "mbase/Object.h"
#include "mzip/ZlibStream.h"

class Exception;

class Deflater : public Object {
public:
    // level 0 to 9, or -1 for zlib's default; nowrap: raw deflate data without header and trailer.
    Deflater(int level, bool nowrap);
    ~Deflater() override;

    bool instanceof(int classId) const override;

    // The next uncompressed input, not copied.
    void setInput(const unsigned char* buf, int off, int len);
    // The following deflate calls complete the stream.
    void finish();
    bool finished() const;
    // Compresses into at most len bytes at buf + off; returns the bytes produced by this call.
    // A stream zlib cannot work on (failed set-up, broken state): IOException in err.
    int deflate(unsigned char* buf, int off, int len, Exception*& err);
    // Stores the level and passes it to zlib with the default strategy; returns zlib's result. While input waits
    // to be compressed zlib cannot change the level and answers Z_BUF_ERROR; deflate first, then change it.
    int setLevel(int level);
    int getTotalIn() const;
    int getTotalOut() const;
    int getRemaining() const;
    // Starts a new stream, back to sync flushing; returns zlib's result.
    int reset();

    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

private:
    ZlibStream stream;
    int level;
    int flushMode;
};
