// Inflating filter stream: compressed bytes from the wrapped stream, decompressed bytes out.
#include "mzip/InflaterInputStream.h"

#include "mbase/Assert.h"
#include "mbase/EOFException.h"
#include "mbase/IOException.h"
#include "mbase/Memory.h"
#include "mzip/Inflater.h"
#include "mzip/ZipException.h"

// Pulls compressed bytes from the wrapped stream into one buffer and hands them to the inflater,
// which writes straight into the caller's array. The array read asks the inflater first and calls
// fill only when it has neither output nor input left; the single-byte read and skip go through
// that same loop. Reaching the end of the compressed data sets reachEOF, which available reports.
// close has to run before destruction, as it is what frees the buffer.
InflaterInputStream::InflaterInputStream(InputStream* in, Inflater* inf, int size)
    : FilterInputStream(in, false), inf(inf), buf(nullptr), bufSize(size), len(0), closed(false), reachEOF(false) {
    MASSERT(in);
    MASSERT(inf);
    MASSERT(size > 0);
    buf = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(size)));
}

InflaterInputStream::~InflaterInputStream() {
    MASSERT(closed);
}

bool InflaterInputStream::instanceof(int classId) const {
    return classId == OID_INFLATERINPUTSTREAM || FilterInputStream::instanceof(classId);
}

void InflaterInputStream::ensureOpen(Exception*& err) {
    if (closed)
        err = new IOException(String("Stream closed"));
}

void InflaterInputStream::fill(Exception*& err) {
    ensureOpen(err);
    if (err)
        return;
    len = in->read(buf, 0, bufSize, err);
    if (err)
        return;
    // A stream that answers a request with nothing would be asked again for ever: it is an end as well.
    if (len <= 0) {
        err = new EOFException(String("Unexpected end of ZLIB input stream"));
        return;
    }
    // The inflater reads directly from buf, so buf may be refilled only once needsInput reports
    // that everything was consumed.
    inf->setInput(buf, 0, len);
}

int InflaterInputStream::read(unsigned char* b, int off, int n, Exception*& err) {
    ensureOpen(err);
    // A negative length is no room either: the inflater could never produce a byte and would be asked for ever.
    if (err || n <= 0)
        return 0;
    Exception* dataError = nullptr;
    int got = inf->inflate(b, off, n, dataError);
    while (got == 0 && !dataError) {
        // Tested before needsInput: at the end of the data the inflater may be out of input too,
        // and fill would then report an unexpected end.
        if (inf->finished()) {
            reachEOF = true;
            return -1;
        }
        if (inf->needsInput()) {
            fill(err);
            if (err)
                return 0;
        }
        got = inf->inflate(b, off, n, dataError);
    }
    // The message moves into a ZipException, so callers see a kind of IOException; the inflater's
    // exception is deleted here.
    if (dataError) {
        err = new ZipException(dataError->getMessage());
        delete dataError;
    }
    return got;
}

int InflaterInputStream::read(Exception*& err) {
    ensureOpen(err);
    if (err)
        return -1;
    unsigned char one;
    int n = read(&one, 0, 1, err);
    if (n <= 0)
        return -1;
    return one;
}

int InflaterInputStream::available(Exception*& err) {
    ensureOpen(err);
    if (err)
        return 0;
    return reachEOF ? 0 : 1;
}

int64_t InflaterInputStream::skip(int64_t n, Exception*& err) {
    MASSERT(n >= 0);
    ensureOpen(err);
    if (err || n == 0)
        return 0;
    unsigned char scratch[512];
    int64_t total = 0;
    while (total < n) {
        // For n = 1000 the first request is 512 bytes and, after a full read, the next is 488.
        int want = static_cast<int>(n - total < 512 ? n - total : 512);
        int got = read(scratch, 0, want, err);
        if (err)
            break;
        if (got == -1) {
            reachEOF = true;
            break;
        }
        total += got;
    }
    return total;
}

void InflaterInputStream::close(Exception*& err) {
    if (closed)
        return;
    mbaseFree(buf);
    buf = nullptr;
    closed = true;
    in->close(err);
}
