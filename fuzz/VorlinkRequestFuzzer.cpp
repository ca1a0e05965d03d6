// fuzz-libs: peers demo protocol mbase platform
// Fuzz target: request frames of the map service from arbitrary bytes, read one after the other as the serving
// peer reads a connection (at most 64), each summarised for the log and handed to the demo map service: opens,
// areas, releases, closes and the route and search calls answered from the demo town. A frame read whole must be
// the very bytes it took, its summary must begin with its command, and a shorter part of it must read as
// incomplete.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "demo/DemoTown.h"
#include "support/DemoMapLayers.h"
#include "support/DemoServiceCalls.h"
#include "support/MapServiceScript.h"
#include "support/VorlinkPeer.h"

namespace {

// A serving peer nobody connects to: its answers go nowhere.
vorlinkpeer::Peer& silentPeer() {
    static vorlinkpeer::Peer peer(vorlinkpeer::Transport::Compressed, nullptr, vorlinkpeer::Serving());
    return peer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const demo::DemoTown town;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    mapservice::MapServiceScript service;
    mapservice::serveDemoTown(service, town);
    mapservice::serveDemoCalls(service, town);
    service.recording = false;
    size_t pos = 0;
    for (int n = 0; n < 64; ++n) {
        vorlinkpeer::Frame frame;
        std::string error;
        const size_t start = pos;
        const int read = vorlinkpeer::parseRequest(bytes, pos, frame, error);
        if (read <= 0) {
            if (pos != start || (read < 0) == error.empty())
                std::abort();
            break;
        }
        if (pos <= start || frame.bytes != bytes.substr(start, pos - start))
            std::abort();
        for (size_t cut : {pos - 1, start + (pos - start) / 2}) {
            vorlinkpeer::Frame part;
            size_t at = start;
            if (cut > start && vorlinkpeer::parseRequest(bytes.substr(0, cut), at, part, error) != 0)
                std::abort();
        }
        if (vorlinkpeer::summary(frame).compare(0, std::to_string(frame.id).size(), std::to_string(frame.id)) != 0)
            std::abort();
        service.handle(silentPeer(), frame);
    }
    return 0;
}
