// fuzz-libs: pelox mnet mbase platform
// Fuzz target: the tracking service's SOAP answer read from arbitrary bytes. The first byte picks the HTTP code
// (even: 200, odd: 500, 0xFF: 404), the rest is the answer's body in the namespace of the seeds. Whatever the bytes,
// the status is one of the client's, a failure leaves the result as it was, and a success gives finite degrees.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pelox/TrackerServiceProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    int code = data[0] == 0xFF ? 404 : (data[0] % 2 == 0 ? 200 : 500);
    CellTower tower;
    tower.cid = 99;
    CellTower before = tower;
    int status = TrackerServiceProxy::readAnswer(code, reinterpret_cast<const char*>(data + 1), size - 1,
                                                 "http://tracker.test/Quorrel_WS", tower);
    if (status > TrackerServiceProxy::STATUS_OK || status < TrackerServiceProxy::STATUS_TOO_LARGE)
        std::abort();
    if (status != TrackerServiceProxy::STATUS_OK && std::memcmp(&tower, &before, sizeof tower) != 0)
        std::abort();
    if (status == TrackerServiceProxy::STATUS_OK && (!std::isfinite(tower.longitude) || !std::isfinite(tower.latitude)))
        std::abort();
    return 0;
}
