// ostrel-demo-service: the demo town's map service on 127.0.0.1, at a free port written into a port file. The
// tracking service's question and text message are pushed to the client when asked on a control port of its own
// (127.0.0.1), written into the port file's path followed by ".control" before the port file.
#include <unistd.h>

#include <exception>
#include <string>

#include "demo/DemoTown.h"
#include "demo/PeerProgram.h"
#include "support/DemoMapLayers.h"
#include "support/DemoServerMessages.h"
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
        mapservice::DemoServerMessages messages(service, serving.log);
        const std::string controlFile = program.portFile + ".control";
        if (!PeerProgram::replaceFile(controlFile, std::to_string(messages.port()) + "\n", error)) {
            program.log(error);
            return 1;
        }
        // The client's default transport: answers compressed, requests plain.
        vorlinkpeer::Peer peer(vorlinkpeer::Transport::Compressed, service.script(), serving);
        const int status = program.serveUntilEnd(peer.port(), "the map \"demo_town\"");
        ::unlink(controlFile.c_str());
        return status;
    } catch (const std::exception& e) {
        program.log(std::string("cannot serve: ") + e.what());
        return 1;
    }
}
