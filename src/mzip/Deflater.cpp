// Compressor over zlib's deflate: sync flushes until finish, then the finishing flush.
#include "mzip/Deflater.h"

#include <zlib.h>

#include "mbase/IOException.h"
#include "mbase/Log.h"

Deflater::Deflater(int level, bool nowrap) : stream(deflateEnd), level(level), flushMode(Z_SYNC_FLUSH) {
    stream.setUp(deflateInit2(stream.get(), level, Z_DEFLATED, nowrap ? -MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
                 "cannot initialize deflater.");
}

Deflater::~Deflater() = default;

bool Deflater::instanceof(int classId) const {
    return classId == OID_DEFLATER || Object::instanceof(classId);
}

void Deflater::setInput(const unsigned char* buf, int off, int len) {
    stream.setInput(buf, off, len);
}

void Deflater::finish() {
    flushMode = Z_FINISH;
}

bool Deflater::finished() const {
    return stream.finished();
}

int Deflater::deflate(unsigned char* buf, int off, int len, Exception*& err) {
    if (!stream.initialized()) {
        err = new IOException(String("Deflater::deflate: deflater not initialized"));
        return 0;
    }
    int produced = 0;
    int r = stream.run(::deflate, flushMode, buf, off, len, produced);
    switch (r) {
    case Z_OK:
    case Z_STREAM_END:
        return produced;
    case Z_BUF_ERROR:
        // No progress possible (nothing new to flush, or no room): not a failure of the stream.
        Log::getLog()->log(String("Deflater::deflate, ::deflate return value not implemented."), 4);
        return produced;
    default:
        // A caller that loops until finished() would otherwise never stop.
        Log::getLog()->log(String("Deflater::deflate, ::deflate return value not implemented."), 4);
        err = new IOException(String("Deflater::deflate: error ") + r);
        return produced;
    }
}

int Deflater::setLevel(int newLevel) {
    level = newLevel;
    if (!stream.initialized())
        return Z_STREAM_ERROR;
    // Input still waiting is compressed at the old level before the change, into the output room zlib holds. That
    // room is what the last deflate call left of its caller's buffer, so it is taken away: zlib then refuses the
    // change (Z_BUF_ERROR, nothing consumed) until deflate has taken the waiting input.
    stream.dropOutput();
    return deflateParams(stream.get(), newLevel, Z_DEFAULT_STRATEGY);
}

int Deflater::getTotalIn() const {
    return stream.totalIn();
}

int Deflater::getTotalOut() const {
    return stream.totalOut();
}

int Deflater::getRemaining() const {
    return stream.remaining();
}

int Deflater::reset() {
    flushMode = Z_SYNC_FLUSH;
    return stream.reset(deflateReset);
}
