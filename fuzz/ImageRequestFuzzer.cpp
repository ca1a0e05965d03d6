// fuzz-libs: demoprograms
// Fuzz target: a picture request head from arbitrary bytes read by the demo image server's strict reader. A request
// taken is a GET line whose position is finite and whose height and sides lie within the server's bounds; a refused
// one has a reason and the status 400.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "demo/DemoImageServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string head(reinterpret_cast<const char*>(data), size);
    DemoImageServer::Ask ask;
    std::string error;
    const int status = DemoImageServer::readAsk(head, ask, error);
    if (status != 0) {
        if (status != 400 || error.empty())
            std::abort();
        return 0;
    }
    if (head.compare(0, 4, "GET ") != 0 || !std::isfinite(ask.x0) || !std::isfinite(ask.y0))
        std::abort();
    if (ask.metres < 1 || ask.metres > DemoImageServer::MAX_METRES || ask.width < 1 ||
        ask.width > DemoImageServer::MAX_SIDE || ask.height < 1 || ask.height > DemoImageServer::MAX_SIDE)
        std::abort();
    return 0;
}
