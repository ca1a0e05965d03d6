// ostrel-demo-web: the demo's web services on 127.0.0.1, at a free port written into a port file: the tracking
// service answers the position of the serving cell given (at the demo town's middle), the account server the
// addresses of a made-up account.
#include <cstdio>
#include <exception>
#include <string>

#include "demo/DemoTown.h"
#include "demo/DemoWebServer.h"
#include "demo/PeerProgram.h"
#include "support/DemoMapLayers.h"
#include "support/MapServiceScript.h"

int main(int argc, char** argv) {
    PeerProgram program("ostrel-demo-web", {"--serving-cell"});
    std::string error;
    if (!program.parse(argc, argv, error)) {
        program.log(error);
        return 2;
    }
    // The cell as the device description writes it: country, network, area code and cell id.
    int cell[4] = {0, 0, 0, 0};
    char end = 0;
    const std::string& given = program.options["--serving-cell"];
    if (std::sscanf(given.c_str(), "%d,%d,%d,%d%c", &cell[0], &cell[1], &cell[2], &cell[3], &end) != 4) {
        program.log("not a cell (country,network,area,cell): " + given);
        return 2;
    }
    PeerProgram::holdStopSignals();
    const demo::DemoTown town;
    mapservice::MapServiceScript map;
    mapservice::serveDemoTown(map, town);
    try {
        DemoWebServer server(DemoWebServer::demoContent(town, map, cell[0], cell[1], cell[2], cell[3]),
                             [&program](const std::string& line) { program.log(line); });
        return program.serveUntilEnd(server.port(), "the tracking service and the account's addresses");
    } catch (const std::exception& e) {
        program.log(std::string("cannot serve: ") + e.what());
        return 1;
    }
}
