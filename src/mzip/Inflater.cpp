// Decompressor over zlib's inflate with sync flushes.
#include "mzip/Inflater.h"

#include "mbase/Assert.h"
#include "mbase/Log.h"
#include "mzip/DataFormatException.h"
#include "mzip/ZlibStep.h"

Inflater::Inflater(bool nowrap) : strm(new z_stream()), initialized(false), isFinished(false) {
    // The stream starts zeroed: no input and zlib's own allocator.
    int r = inflateInit2(strm, nowrap ? -MAX_WBITS : MAX_WBITS);
    initialized = r == Z_OK;
    if (!initialized)
        Log::getLog()->log(String("cannot initialize inflater."), 4);
}

Inflater::~Inflater() {
    if (initialized)
        inflateEnd(strm);
    delete strm;
}

bool Inflater::instanceof(int classId) const {
    return classId == OID_INFLATER || Object::instanceof(classId);
}

void Inflater::setInput(const unsigned char* b, int off, int len) {
    MASSERT(b);
    zlibstep::setInput(*strm, b, off, len);
}

int Inflater::inflate(unsigned char* buf, int off, int len, Exception*& err) {
    if (!initialized) {
        Log::getLog()->log(String("Inflater::inflate: stream not initialized"), 4);
        err = new DataFormatException(String("Data Error"));
        return 0;
    }
    int produced = 0;
    int r = zlibstep::run(*strm, ::inflate, Z_SYNC_FLUSH, buf, off, len, produced);
    switch (r) {
    case Z_OK:
        return produced;
    case Z_STREAM_END:
        isFinished = true;
        return produced;
    case Z_BUF_ERROR:
        // No progress possible: no input or no output room was given.
        Log::getLog()->log(String("Inflater::inflate, ::inflate return value not implemented."), 4);
        return produced;
    case Z_DATA_ERROR: {
        String text("Inflater::inflate: Data error");
        if (strm->msg)
            text.append(strm->msg);
        Log::getLog()->log(text, 4);
        err = new DataFormatException(String("Data Error"));
        return produced;
    }
    default:
        // A dictionary request, a broken state or no memory: nothing more can come out of this stream,
        // so it is reported instead of letting a reader ask again for ever.
        Log::getLog()->log(String("Inflater::inflate, ::inflate return value not implemented."), 4);
        err = new DataFormatException(String("Data Error"));
        return produced;
    }
}

bool Inflater::needsInput() const {
    return getRemaining() == 0;
}

bool Inflater::finished() const {
    return isFinished;
}

int Inflater::getRemaining() const {
    return static_cast<int>(strm->avail_in);
}

int Inflater::getTotalIn() const {
    return static_cast<int>(strm->total_in);
}

int Inflater::getTotalOut() const {
    return static_cast<int>(strm->total_out);
}

int Inflater::reset() {
    int r = initialized ? inflateReset(strm) : Z_STREAM_ERROR;
    strm->avail_in = 0;
    isFinished = false;
    return r;
}
