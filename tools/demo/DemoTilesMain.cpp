// ostrel-demo-tiles: tiles of the demo town drawn on request, served on 127.0.0.1 at a free port written into a
// port file.
#include <exception>
#include <string>

#include "bitmapgraphics/DibImage.h"
#include "demo/DemoTileRenderer.h"
#include "demo/DemoTown.h"
#include "demo/PeerProgram.h"
#include "mawt/Toolkit.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "support/DemoMapLayers.h"
#include "support/MapServiceScript.h"
#include "support/TileServerPeer.h"

int main(int argc, char** argv) {
    PeerProgram program("ostrel-demo-tiles");
    std::string error;
    if (!program.parse(argc, argv, error)) {
        program.log(error);
        return 2;
    }
    PeerProgram::holdStopSignals();
    // Images are drawn in memory: a headless screen, no window.
    plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
    System::init();
    Toolkit::init(0);
    DibImage::installFactory(0);
    int code = 0;
    {
        const demo::DemoTown town;
        // The town lies where the demo map service puts it, so that tiles and the map's objects agree.
        mapservice::MapServiceScript service;
        mapservice::serveDemoTown(service, town);
        const DemoTileRenderer renderer(town, {service.originX, service.originY, service.scaleX, service.scaleY,
                                               service.rasterHeight});
        TileServerPeer::Serving serving;
        serving.log = [&program](const std::string& line) { program.log(line); };
        try {
            TileServerPeer peer(serving);
            peer.setFallback([&renderer](int z, int x, int y) {
                TileServerPeer::Answer a;
                if (!renderer.touches(x, y, z))
                    return a;
                a.bytes = renderer.render(x, y, z);
                a.kind = a.bytes.empty() ? TileServerPeer::Answer::None : TileServerPeer::Answer::Data;
                return a;
            });
            if (program.writePortFile(peer.port(), error)) {
                program.log("serving tiles of the demo town on 127.0.0.1:" + std::to_string(peer.port()));
                program.log("ending: " + program.waitForEnd());
                program.removePortFile();
            } else {
                program.log(error);
                code = 1;
            }
        } catch (const std::exception& e) {
            program.log(std::string("cannot serve: ") + e.what());
            code = 1;
        }
    }
    DibImage::installFactory(-1);
    Toolkit::deinit();
    System::deinit();
    return code;
}
