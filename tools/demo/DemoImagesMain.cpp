// ostrel-demo-images: satellite pictures of the demo town drawn on request, served on 127.0.0.1 at a free port
// written into a port file.
#include <exception>
#include <string>

#include "demo/DemoImageServer.h"
#include "demo/DemoImaging.h"
#include "demo/DemoTileRenderer.h"
#include "demo/DemoTown.h"
#include "demo/PeerProgram.h"
#include "support/DemoMapLayers.h"
#include "support/MapServiceScript.h"

// Builds the demo town's picture server from the bottom up and keeps it running until the program
// is told to end. The imaging runtime comes first because the renderer draws through it, and being
// declared first it is also destroyed last. Status 2 means bad arguments, 1 an exception while
// starting or serving.
int main(int argc, char** argv) {
    PeerProgram program("ostrel-demo-images");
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
    // The same placement goes to renderer and server, so the window asked for and the town drawn
    // share one scale.
    const DemoTileRenderer::Placement placement = DemoImaging::placementOf(service);
    const DemoTileRenderer renderer(town, placement);
    try {
        DemoImageServer server(renderer, placement, [&program](const std::string& line) { program.log(line); });
        return program.serveUntilEnd(server.port(), "pictures of the demo town");
    } catch (const std::exception& e) {
        program.log(std::string("cannot serve: ") + e.what());
        return 1;
    }
}
