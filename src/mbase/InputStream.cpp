// Default bodies of the byte source root: buffer reads and skips built on the single-byte read.
#include "mbase/InputStream.h"

#include "mbase/Assert.h"
#include "mbase/IOException.h"

// Builds the bulk operations on the single-byte read, the one read a subclass must supply. Skip
// calls the buffer read with an offset, which in turn loops over the single-byte read. Failures
// travel in err beside the returned count.
bool InputStream::instanceof(int classId) const {
    return classId == OID_INPUTSTREAM || Object::instanceof(classId);
}

int InputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    if (length < 1 || err)
        return 0;
    int c = read(err);
    if (c < 0)
        return -1;
    if (buffer)
        buffer[offset] = static_cast<unsigned char>(c);
    int count = 1;
    while (count < length) {
        c = read(err);
        // An end or error after the first byte is not reported as -1: the bytes already read are
        // counted and returned.
        if (err || c == -1)
            break;
        if (buffer)
            buffer[offset + count] = static_cast<unsigned char>(c);
        ++count;
    }
    return count;
}

int InputStream::read(unsigned char* buffer, int length, Exception*& err) {
    return read(buffer, 0, length, err);
}

void InputStream::close(Exception*& err) {}

void InputStream::dispose(Exception*& err) {}

int InputStream::available(Exception*& err) {
    return 0;
}

int64_t InputStream::skip(int64_t n, Exception*& err) {
    MASSERT(n>= 0);
    if (n == 0)
        return 0;
    unsigned char scratch[512];
    int64_t remaining = n;
    int64_t skipped = 0;
    while (remaining > 0) {
        // Chunks never exceed the scratch buffer: n = 1000 asks for 512 and then 488.
        int chunk = remaining < 512 ? static_cast<int>(remaining) : 512;
        int got = read(scratch, 0, chunk, err);
        if (err || got < 0)
            break;
        skipped += got;
        remaining -= got;
        // Without this stop, a read that delivers nothing would keep the loop running forever.
        if (got == 0)
            break;
    }
    return skipped;
}

void InputStream::mark(int readLimit) {}

void InputStream::reset(Exception*& err) {
    err = new IOException("mark/reset not supported");
}

bool InputStream::markSupported() {
    return false;
}
