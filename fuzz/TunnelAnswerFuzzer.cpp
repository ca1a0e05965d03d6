// fuzz-libs: protocol mapengine mnet mutil mbase platform
// Fuzz target: the HTTP tunnel's answers to send requests (status letter, acknowledgement, data offset and data),
// each read as a connection reads it into a tunnel that holds client bytes waiting for their acknowledgement.
// The first input byte gives the client bytes written first (times 8); then up to 16 answers follow, each a
// big-endian 16-bit length and its bytes. Data ahead of what the tunnel holds, or beyond its ring, is given up at
// once; after a close every read fails with "Connection closed.".
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "protocol/TPIOHUE.h"
#include "protocol/TransportCounters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        System::init();
        return true;
    }();
    (void)started;
    if (size < 1 || size > 1 << 18)
        return 0;
    TransportCounters counters;
    TPIOHUE io(String("127.0.0.1"), 1, false, &counters, nullptr);
    Exception* err = nullptr;
    for (int i = 0; i < data[0] * 8; ++i)
        io.writeByte(i, err);
    io.flush(err);
    if (err)
        std::abort();
    const std::atomic<bool> stopped{true};
    size_t at = 1;
    for (int answer = 0; answer < 16 && at + 2 <= size; ++answer) {
        size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        ByteArrayInputStream in(data + at, static_cast<int>(length), false);
        at += length;
        io.readResponse(stopped, &in, err);
        delete err;
        err = nullptr;
    }
    io.close();
    io.readByte(err);
    const String closed("Connection closed.");
    if (!err || !err->getMessage().equals(&closed))
        std::abort();
    delete err;
    return 0;
}
