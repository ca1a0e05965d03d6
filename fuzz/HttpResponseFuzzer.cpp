// fuzz-libs: mnet mbase platform
// Fuzz target: the HTTP response head read byte by byte over the block reader, from arbitrary bytes arriving in
// arbitrary pieces, then the body stream checked against the length the head promised. The first byte chooses the
// piece size, the block size and whether the input ends in a read error.
#include <cstddef>
#include <cstdint>

#include "PiecedResponse.h"
#include "mbase/Exception.h"
#include "mbase/String.h"
#include "mnet/HttpBodyInputStream.h"
#include "mnet/HttpURLConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20)
        return 0;
    int control = data[0];
    int piece = 1 + (control & 15) * 7;
    int block = 1 << (2 + ((control >> 4) & 7));
    bool failAtEnd = (control & 128) != 0;
    PiecedResponse response(data + 1, static_cast<int>(size - 1), piece, block, failAtEnd);
    HttpURLConnection& c = response.connection;
    response.readHead();
    c.getResponseCode();
    for (int i = 0; c.getHeaderFieldKey(i); ++i) {
        String* value = c.getHeaderField(i);
        if (value)
            value->length();
    }
    int64_t length = HttpBodyInputStream::parseLength(c.getHeaderField(String("Content-Length")));
    Exception* err = nullptr;
    HttpBodyInputStream body(&response.in, length);
    unsigned char buf[97];
    while (!err && body.read(buf, 0, 1 + (piece % 97), err) > 0) {
    }
    delete err;
    return 0;
}
