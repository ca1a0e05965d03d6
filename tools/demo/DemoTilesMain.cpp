// ostrel-demo-tiles: tiles of the demo town drawn on request, served on 127.0.0.1 at a free port written into a
// port file.
#include <exception>
#include <string>

#include "demo/DemoImaging.h"
#include "demo/DemoTileRenderer.h"
#include "demo/DemoTown.h"
#include "demo/PeerProgram.h"
#include "support/DemoMapLayers.h"
#include "support/MapServiceScript.h"
#include "support/TileServerPeer.h"

// Draws map tiles of the demo town on request and serves them until a stop signal comes or the
// given parent process ends. The town is put into the map service script first, because the
// renderer takes its placement from that script. The peer hands requests to the fallback, which
// answers from the renderer. The exit status is 2 for a bad command line and 1 when serving fails.
int main(int argc, char** argv) {
    PeerProgram program("ostrel-demo-tiles");
    std::string error;
    if (!program.parse(argc, argv, error)) {
        program.log(error);
        return 2;
    }
    PeerProgram::holdStopSignals();
    const DemoImaging imaging;
    const demo::DemoTown town;
    mapservice::MapServiceScript service;
    mapservice::serveDemoTown(service, town);
    const DemoTileRenderer renderer(town, DemoImaging::placementOf(service));
    TileServerPeer::Serving serving;
    serving.log = [&program](const std::string& line) { program.log(line); };
    try {
        TileServerPeer peer(serving);
        peer.setFallback([&renderer](int z, int x, int y) {
            TileServerPeer::Answer a;
            // The fallback gets z first while the renderer takes it last. A tile the town does not
            // touch gets the default answer without being drawn.
            if (!renderer.touches(x, y, z))
                return a;
            a.bytes = renderer.render(x, y, z);
            a.kind = a.bytes.empty() ? TileServerPeer::Answer::None : TileServerPeer::Answer::Data;
            return a;
        });
        return program.serveUntilEnd(peer.port(), "tiles of the demo town");
    } catch (const std::exception& e) {
        program.log(std::string("cannot serve: ") + e.what());
        return 1;
    }
}
