// Compressor over zlib's deflate: sync flushes until finish, then the finishing flush.
#include "mzip/Deflater.h"

#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mzip/ZlibStep.h"

Deflater::Deflater(int level, bool nowrap)
    : strm(new z_stream()), level(level), initialized(false), isFinished(false), flushMode(Z_SYNC_FLUSH) {
    // The stream starts zeroed: no input and zlib's own allocator.
    int r = deflateInit2(strm, level, Z_DEFLATED, nowrap ? -MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    initialized = r == Z_OK;
    if (!initialized)
        Log::getLog()->log(String("cannot initialize deflater."), 4);
}

Deflater::~Deflater() {
    if (initialized)
        deflateEnd(strm);
    delete strm;
}

bool Deflater::instanceof(int classId) const {
    return classId == OID_DEFLATER || Object::instanceof(classId);
}

void Deflater::setInput(const unsigned char* buf, int off, int len) {
    zlibstep::setInput(*strm, buf, off, len);
}

void Deflater::finish() {
    flushMode = Z_FINISH;
}

bool Deflater::finished() const {
    return isFinished;
}

int Deflater::deflate(unsigned char* buf, int off, int len, Exception*& err) {
    if (!initialized) {
        err = new IOException(String("Deflater::deflate: deflater not initialized"));
        return 0;
    }
    int produced = 0;
    int r = zlibstep::run(*strm, ::deflate, flushMode, buf, off, len, produced);
    switch (r) {
    case Z_OK:
        return produced;
    case Z_STREAM_END:
        isFinished = true;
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
    if (!initialized)
        return Z_STREAM_ERROR;
    return deflateParams(strm, newLevel, Z_DEFAULT_STRATEGY);
}

int Deflater::getTotalIn() const {
    return static_cast<int>(strm->total_in);
}

int Deflater::getTotalOut() const {
    return static_cast<int>(strm->total_out);
}

int Deflater::getRemaining() const {
    return static_cast<int>(strm->avail_in);
}

int Deflater::reset() {
    int r = initialized ? deflateReset(strm) : Z_STREAM_ERROR;
    strm->avail_in = 0;
    isFinished = false;
    flushMode = Z_SYNC_FLUSH;
    return r;
}
