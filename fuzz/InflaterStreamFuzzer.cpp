// fuzz-libs: mzip mbase platform
// Fuzz target: the inflating stream over arbitrary compressed bytes, raw or zlib format, from an inner stream that
// hands them out in pieces; reads of varying sizes, single bytes and skips. The first byte chooses the format, the
// piece size, the buffer size and the read size.
#include <cstddef>
#include <cstdint>

#include "PiecesInputStream.h"
#include "mbase/Exception.h"
#include "mzip/Inflater.h"
#include "mzip/InflaterInputStream.h"

namespace {

// Enough to pass many blocks; a small input could otherwise expand a thousandfold.
const int64_t MAX_OUTPUT = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20)
        return 0;
    int control = data[0];
    bool nowrap = (control & 1) != 0;
    int piece = 1 + ((control >> 1) & 7) * 37;
    int bufSize = 1 + ((control >> 4) & 3) * 300;
    int readSize = 1 + ((control >> 6) & 3) * 700;
    PiecesInputStream inner(data + 1, static_cast<int>(size - 1), piece, false);
    Inflater inf(nowrap);
    InflaterInputStream in(&inner, &inf, bufSize);
    unsigned char buf[2101];
    Exception* err = nullptr;
    int64_t total = 0;
    for (int step = 0; !err && total < MAX_OUTPUT; ++step) {
        int64_t n;
        if (step % 3 == 2)
            n = in.skip(readSize, err);
        else if (step % 7 == 6)
            n = in.read(err) < 0 ? -1 : 1;
        else
            n = in.read(buf, 0, readSize, err);
        if (n < 0 || (n == 0 && step % 3 == 2 && in.available(err) == 0))
            break;
        total += n;
    }
    delete err;
    err = nullptr;
    in.close(err);
    delete err;
    return 0;
}
