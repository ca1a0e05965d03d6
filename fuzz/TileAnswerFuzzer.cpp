// fuzz-libs: mtiles mnet mawt mutil mbase platform
// Fuzz target: a multi-tile answer from arbitrary bytes. The input after the first byte is a response head (without
// its status line) and a body; the "X-tile" headers are read against a plain or a fallback request and the body
// in pieces. Every tile handed on must be one the request asked for, with a length within the cap; a loaded tile's
// bytes are its header's length. The same bytes are also read as one header value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PiecedResponse.h"
#include "mbase/String.h"
#include "mnet/HttpBodyInputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileAnswerReader.h"
#include "mtiles/30/TileAnswerSink.h"
#include "mtiles/30/TileHeader.h"
#include "mtiles/30/TileRequest.h"

namespace {

constexpr int CAP = 4096;

class CheckingSink : public TileAnswerSink {
public:
    void tileLoaded(TileRequest* request, Tile* tile) override {
        if (!request->asked(tile->getX(), tile->getY(), tile->getZ()) || tile->getDataLength() <= 0 ||
            tile->getDataLength() > CAP || !tile->getData())
            std::abort();
        delete tile;
    }
    void tileNotReady(TileRequest* request, int x, int y, int z, int) override {
        if (!request->asked(x, y, z))
            std::abort();
    }
    void tileMissing(TileRequest* request, int x, int y, int z) override {
        if (!request->asked(x, y, z))
            std::abort();
    }
    void tileFailed(TileRequest* request, int x, int y, int z) override { tileMissing(request, x, y, z); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20)
        return 0;
    int control = data[0];
    int piece = 1 + (control & 15) * 97;
    bool fallback = (control & 16) != 0;
    bool failAtEnd = (control & 32) != 0;

    std::string response = "HTTP/1.0 200 OK\r\n";
    response.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(response.data());

    PiecedResponse answer(bytes, static_cast<int>(response.size()), piece, 4096, failAtEnd);
    HttpURLConnection& c = answer.connection;
    if (answer.readHead()) {
        TileRequest* request = fallback ? TileRequest::fallback(4, 2, 0) : new TileRequest(4, 0);
        request->addTile(6, 3);
        request->addTile(1, 1);
        request->addTile(12, 7);
        HttpBodyInputStream body(&answer.in,
                                 HttpBodyInputStream::parseLength(c.getHeaderField(String("Content-Length"))));
        CheckingSink sink;
        TileAnswerReader reader(CAP);
        reader.read(request, c, &body, sink, nullptr);
        delete request;
    }

    String value;
    value.fromUTF8(data + 1, static_cast<int>(size - 1));
    TileHeader h;
    if (h.parse(value)) {
        delete h.takePText();
        delete h.takeCredit();
    }
    return 0;
}
