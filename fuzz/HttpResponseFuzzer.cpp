// fuzz-libs: mnet mbase platform
// Fuzz target: the HTTP response head read byte by byte over the block reader, from arbitrary bytes arriving in
// arbitrary pieces, then the body stream checked against the length the head promised. The first byte chooses the
// piece size, the block size and whether the input ends in a read error.
#include <cstddef>
#include <cstdint>

#include "PiecesInputStream.h"
#include "mbase/Exception.h"
#include "mbase/PushbackInputStream.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mnet/BlockInputStream.h"
#include "mnet/HttpBodyInputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        System::init();
        return true;
    }();
    (void)started;
    if (size < 1 || size > 1 << 20)
        return 0;
    int control = data[0];
    int piece = 1 + (control & 15) * 7;
    int block = 1 << (2 + ((control >> 4) & 7));
    bool failAtEnd = (control & 128) != 0;
    Exception* err = nullptr;
    MNET::URL url(String("http://h/x"), err);
    delete err;
    err = nullptr;
    HttpURLConnection c(url);
    PushbackInputStream in(new BlockInputStream(new PiecesInputStream(data + 1, static_cast<int>(size - 1), piece, failAtEnd), block),
                           true, 2);
    c.readResponse(&in, err);
    c.getResponseCode();
    for (int i = 0; c.getHeaderFieldKey(i); ++i) {
        String* value = c.getHeaderField(i);
        if (value)
            value->length();
    }
    int64_t length = HttpBodyInputStream::parseLength(c.getHeaderField(String("Content-Length")));
    delete err;
    err = nullptr;
    HttpBodyInputStream body(&in, length);
    unsigned char buf[97];
    while (!err && body.read(buf, 0, 1 + (piece % 97), err) > 0) {
    }
    delete err;
    return 0;
}
