// The demo town's map service inside the test's own process: what the demo service program serves (the map, its
// searches and routes, its answer to the version check), on a loopback port of its own, until the peer goes.
#pragma once

#include <memory>

#include "demo/DemoTown.h"
#include "support/DemoMapLayers.h"
#include "support/DemoServiceCalls.h"
#include "support/MapServiceScript.h"
#include "support/VorlinkPeer.h"

class DemoServicePeer {
public:
    // offer: the version check's answer (by default: this version is the newest).
    explicit DemoServicePeer(const answerrecords::UpdateCheck& offer = answerrecords::UpdateCheck())
    {
        service.updateCheck = offer;
        mapservice::serveDemoTown(service, town);
        mapservice::serveDemoCalls(service, town);
        service.recording = false;
        // The client's default transport: answers compressed, requests plain.
        peer = std::make_unique<vorlinkpeer::Peer>(vorlinkpeer::Transport::Compressed, service.script(),
                                                   vorlinkpeer::Serving{});
    }
    int port() const { return peer->port(); }

    DemoServicePeer(const DemoServicePeer&) = delete;
    DemoServicePeer& operator=(const DemoServicePeer&) = delete;

private:
    const demo::DemoTown town;
    mapservice::MapServiceScript service;
    std::unique_ptr<vorlinkpeer::Peer> peer;
};
