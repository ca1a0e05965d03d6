// The body of an HTTP response: reads the connection's stream without owning it, ends where the head says the body
// ends, and reports a body cut short.
#pragma once

#include "mbase/FilterInputStream.h"

#include <cstdint>

class String;

class HttpBodyInputStream : public FilterInputStream {
public:
    // in stays the connection's. length: the bytes the head promised (-1: unknown, the body ends with in). The
    // body ends after them without asking in for more, and an end of in before them is an IOException on the read
    // that meets it instead of a clean end.
    HttpBodyInputStream(InputStream* in, int64_t length);

    // A Content-Length value as a length: decimal digits between optional blanks; -1 for anything else.
    static int64_t parseLength(const String* value);

    using FilterInputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override;
    int read(Exception*& err) override;
    int64_t skip(int64_t n, Exception*& err) override;
    int available(Exception*& err) override;
    // Lets go of in without deleting it (it belongs to the connection); the stream is then only to be deleted.
    void dispose(Exception*& err) override;

private:
    // At the end of in: the error when fewer bytes than promised came.
    void checkEnd(Exception*& err);
    // Bytes of the body not yet read, at most wanted (wanted itself when the length is unknown).
    int64_t left(int64_t wanted) const;

    int64_t expected;
    int64_t received;
};
