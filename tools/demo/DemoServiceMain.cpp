// ostrel-demo-service: the demo town's map service on 127.0.0.1, at a free port written into a port file.
#include <exception>
#include <string>

#include "demo/DemoTown.h"
#include "demo/PeerProgram.h"
#include "support/DemoMapLayers.h"
#include "support/DemoServiceCalls.h"
#include "support/MapServiceScript.h"
#include "support/VorlinkPeer.h"

int main(int argc, char** argv) {
    PeerProgram program("ostrel-demo-service");
    std::string error;
    if (!program.parse(argc, argv, error)) {
        program.log(error);
        return 2;
    }
    PeerProgram::holdStopSignals();
    const demo::DemoTown town;
    mapservice::MapServiceScript service;
    mapservice::serveDemoTown(service, town);
    mapservice::serveDemoCalls(service, town);
    service.recording = false;
    vorlinkpeer::Serving serving;
    serving.log = [&program](const std::string& line) { program.log(line); };
    try {
        // The client's default transport: answers compressed, requests plain.
        vorlinkpeer::Peer peer(vorlinkpeer::Transport::Compressed, service.script(), serving);
        return program.serveUntilEnd(peer.port(), "the map \"demo_town\"");
    } catch (const std::exception& e) {
        program.log(std::string("cannot serve: ") + e.what());
        return 1;
    }
}
