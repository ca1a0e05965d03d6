// The demo map service's messages of the tracking service: pushed to the client when a control request asks, the
// client's "track" replies logged.
#pragma once

#include <functional>
#include <string>

#include "support/LoopbackPeer.h"
#include "support/MapServiceScript.h"

namespace mapservice {

// Listens on a control port of its own on 127.0.0.1. A control connection sends one request ("question" or
// "message", blanks and line ends around it ignored) and ends its sending side; the answer is "pushed" once the
// demo question or text message went to the client's connection, "no client" before the client called, "unknown
// request" else, then the connection closes. The service's "track" calls are logged with their command and pairs,
// and stay unanswered (the client awaits no answer). service must outlive this object.
class DemoServerMessages {
public:
    static constexpr size_t MAX_REQUEST_BYTES = 64;

    DemoServerMessages(MapServiceScript& service, std::function<void(const std::string&)> log);

    int port() const { return control.port(); }
    // Acts on one control request; answers as the control connection is answered.
    std::string handle(const std::string& request);

private:
    MapServiceScript& service;
    std::function<void(const std::string&)> log;
    LoopbackPeer control;
};

} // namespace mapservice
