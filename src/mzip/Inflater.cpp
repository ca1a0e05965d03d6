// Decompressor over zlib's inflate with sync flushes.
#include "mzip/Inflater.h"

#include <zlib.h>

#include "mbase/Assert.h"
#include "mbase/Log.h"
#include "mzip/DataFormatException.h"

Inflater::Inflater(bool nowrap) : stream(inflateEnd) {
    stream.setUp(inflateInit2(stream.get(), nowrap ? -MAX_WBITS : MAX_WBITS), "cannot initialize inflater.");
}

Inflater::~Inflater() = default;

bool Inflater::instanceof(int classId) const {
    return classId == OID_INFLATER || Object::instanceof(classId);
}

void Inflater::setInput(const unsigned char* b, int off, int len) {
    MASSERT(b);
    stream.setInput(b, off, len);
}

int Inflater::inflate(unsigned char* buf, int off, int len, Exception*& err) {
    if (!stream.initialized()) {
        Log::getLog()->log(String("Inflater::inflate: stream not initialized"), 4);
        err = new DataFormatException(String("Data Error"));
        return 0;
    }
    int produced = 0;
    int r = stream.run(::inflate, Z_SYNC_FLUSH, buf, off, len, produced);
    switch (r) {
    case Z_OK:
    case Z_STREAM_END:
        return produced;
    case Z_BUF_ERROR:
        // No progress possible: no input or no output room was given.
        Log::getLog()->log(String("Inflater::inflate, ::inflate return value not implemented."), 4);
        return produced;
    case Z_DATA_ERROR: {
        String text("Inflater::inflate: Data error");
        if (stream.get()->msg)
            text.append(stream.get()->msg);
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
    return stream.finished();
}

int Inflater::getRemaining() const {
    return stream.remaining();
}

int Inflater::getTotalIn() const {
    return stream.totalIn();
}

int Inflater::getTotalOut() const {
    return stream.totalOut();
}

int Inflater::reset() {
    return stream.reset(inflateReset);
}
