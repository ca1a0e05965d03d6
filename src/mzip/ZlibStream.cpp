// The z_stream shared by the compressor and the decompressor.
#include "mzip/ZlibStream.h"

#include <zlib.h>

#include "mbase/Log.h"

// Owns one zlib stream from allocation to release and adapts it to buffers given as pointer,
// offset and length. setUp must succeed before the stream is used; after that setInput and run
// alternate until run reports the end, and reset prepares it for new data.
ZlibStream::ZlibStream(Call end) : strm(new z_stream()), end(end) {}

ZlibStream::~ZlibStream() {
    // zlib's end call is made only for a stream its set-up accepted.
    if (isInitialized)
        end(strm);
    delete strm;
}

void ZlibStream::setUp(int result, const char* failureText) {
    isInitialized = result == Z_OK;
    if (!isInitialized)
        Log::getLog()->log(String(failureText), 4);
}

void ZlibStream::setInput(const unsigned char* buf, int off, int len) {
    strm->next_in = const_cast<Bytef*>(buf + off);
    strm->avail_in = len > 0 ? static_cast<uInt>(len) : 0;
}

int ZlibStream::run(Step step, int flush, unsigned char* buf, int off, int len, int& produced) {
    strm->next_out = buf + off;
    strm->avail_out = len > 0 ? static_cast<uInt>(len) : 0;
    // The counter runs over the whole stream, so the difference is this call's share: 100 before
    // and 140 after gives 40.
    uLong before = strm->total_out;
    int r = step(strm, flush);
    produced = static_cast<int>(strm->total_out - before);
    if (r == Z_STREAM_END)
        isFinished = true;
    return r;
}

void ZlibStream::dropOutput() {
    // zlib asks for a place even when it has no room to write there; nothing is ever written to it.
    static unsigned char nowhere;
    strm->next_out = &nowhere;
    strm->avail_out = 0;
}

int ZlibStream::reset(Call resetCall) {
    int r = isInitialized ? resetCall(strm) : Z_STREAM_ERROR;
    strm->avail_in = 0;
    isFinished = false;
    return r;
}

int ZlibStream::totalIn() const {
    return static_cast<int>(strm->total_in);
}

int ZlibStream::totalOut() const {
    return static_cast<int>(strm->total_out);
}

int ZlibStream::remaining() const {
    return static_cast<int>(strm->avail_in);
}
