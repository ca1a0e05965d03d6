// The steps the compressor and the decompressor share over a z_stream: taking input, running into an output window.
#pragma once

#include <zlib.h>

namespace zlibstep {

// The next input: len bytes at buf + off, not copied; a negative length is no input.
inline void setInput(z_stream& strm, const unsigned char* buf, int off, int len) {
    strm.next_in = const_cast<Bytef*>(buf + off);
    strm.avail_in = len > 0 ? static_cast<uInt>(len) : 0;
}

// Runs step (::deflate or ::inflate) with flush into at most len bytes at buf + off. Returns zlib's result;
// produced: the bytes this call wrote.
inline int run(z_stream& strm, int (*step)(z_streamp, int), int flush, unsigned char* buf, int off, int len,
               int& produced) {
    strm.next_out = buf + off;
    strm.avail_out = len > 0 ? static_cast<uInt>(len) : 0;
    uLong before = strm.total_out;
    int r = step(&strm, flush);
    produced = static_cast<int>(strm.total_out - before);
    return r;
}

}  // namespace zlibstep
