// ostrel-demo-images: satellite pictures of the demo town drawn on request, served on 127.0.0.1 at a free port
// written into a port file.
#include <exception>
#include <string>

#include "bitmapgraphics/DibImage.h"
#include "demo/DemoImageServer.h"
#include "demo/DemoTileRenderer.h"
#include "demo/DemoTown.h"
#include "demo/PeerProgram.h"
#include "mawt/Toolkit.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "support/DemoMapLayers.h"
#include "support/MapServiceScript.h"

int main(int argc, char** argv) {
    PeerProgram program("ostrel-demo-images");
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
        // The town lies where the demo map service puts it, so that the pictures and the map agree.
        mapservice::MapServiceScript service;
        mapservice::serveDemoTown(service, town);
        const DemoTileRenderer::Placement placement{service.originX, service.originY, service.scaleX, service.scaleY,
                                                    service.rasterHeight};
        const DemoTileRenderer renderer(town, placement);
        try {
            DemoImageServer server(renderer, placement, [&program](const std::string& line) { program.log(line); });
            if (program.writePortFile(server.port(), error)) {
                program.log("serving pictures of the demo town on 127.0.0.1:" + std::to_string(server.port()));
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
