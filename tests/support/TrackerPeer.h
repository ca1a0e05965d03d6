// A scripted SOAP 1.1 tracking service on loopback: checks each cell-tower request and answers from a script.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "support/HttpPeer.h"
#include "support/TrackerService.h"

class TrackerPeer {
public:
    // What the next answers are.
    enum class Script {
        Answer,          // a proper RetrieveCellTowerResponse with the tower below
        Fault,           // a SOAP Fault with HTTP 500
        Malformed,       // HTTP 200 with XML that does not parse
        TooLarge,        // a proper answer padded past tooLargeBytes
        WrongNamespace,  // a proper answer whose elements are in another namespace
        NotFound,        // HTTP 404
        Stall,           // nothing, the connection held open and silent
        Trickle,         // a proper answer, its head at once and its body one byte every 20 ms
    };

    using Tower = TrackerService::Tower;
    using Call = TrackerService::Call;

    static constexpr const char* PATH = TrackerService::PATH;
    static constexpr const char* SOAP_NS = TrackerService::SOAP_NS;

    // namespaceUri: the service's target namespace, which requests must use.
    explicit TrackerPeer(std::string namespaceUri);

    int port() const { return http.port(); }
    // The endpoint URL of this peer.
    std::string url() const;

    void setScript(Script s);
    void setTower(const Tower& t);
    // The TooLarge answer is at least this long.
    void setTooLargeBytes(size_t n);
    // Lets a stalled connection go.
    void release() { http.release(); }

    std::vector<Call> calls();

    // A SOAP 1.1 envelope with a RetrieveCellTowerResponse for tower in namespace ns.
    static std::string responseEnvelope(const std::string& ns, const Tower& tower) {
        return TrackerService::responseEnvelope(ns, tower);
    }

private:
    std::string answer(const std::string& request);

    const TrackerService service;
    std::mutex lock;
    Script script = Script::Answer;
    Tower tower;
    size_t tooLargeBytes = 70000;
    std::vector<Call> received;
    HttpPeer http;  // last: its thread ends before the rest goes
};
