// Decompressor over zlib: zlib format or raw deflate data, fed by setInput and drained by inflate.
#pragma once

#include "mbase/Object.h"
#include "mzip/ZlibStream.h"

class Exception;

class Inflater : public Object {
public:
    // nowrap: raw deflate data without zlib header and Adler-32 trailer.
    explicit Inflater(bool nowrap);
    ~Inflater() override;

    bool instanceof(int classId) const override;

    // The next compressed input: len bytes at buf + off, not copied (they must stay valid until consumed).
    void setInput(const unsigned char* buf, int off, int len);
    // Decompresses into at most len bytes at buf + off; returns the bytes produced by this call.
    // Malformed data or an unusable stream: DataFormatException "Data Error" in err.
    int inflate(unsigned char* buf, int off, int len, Exception*& err);
    bool needsInput() const;
    bool finished() const;
    int getRemaining() const;
    int getTotalIn() const;
    int getTotalOut() const;
    // Starts a new stream in the same format; returns zlib's result.
    int reset();

    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

private:
    ZlibStream stream;
};
