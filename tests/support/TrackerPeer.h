// A scripted SOAP 1.1 tracking service on loopback: checks each cell-tower request and answers from a script.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "support/HttpPeer.h"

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

    // The eight fields of the answer as the service writes them.
    struct Tower {
        std::string cellTowerId = "4711";
        std::string lac = "1234";
        std::string cid = "56789";
        std::string mcc = "424";
        std::string mnc = "2";
        std::string source = "1";
        std::string longitude = "55.2708";
        std::string latitude = "25.2048";
    };

    // One request as received, with what the peer found wrong with it (empty: a proper request).
    struct Call {
        std::string request;  // head and body as received
        std::string body;
        int mcc = 0, mnc = 0, lac = 0, cid = 0;
        std::vector<std::string> problems;
    };

    static constexpr const char* PATH = "/ws/tracker.asmx";
    static constexpr const char* SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/";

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

    // A SOAP 1.1 envelope with a RetrieveCellTowerResponse for tower in namespace ns (also for fuzz seeds).
    static std::string responseEnvelope(const std::string& ns, const Tower& tower);

private:
    std::string answer(const std::string& request);
    Call check(const std::string& request) const;

    std::string ns;
    std::mutex lock;
    Script script = Script::Answer;
    Tower tower;
    size_t tooLargeBytes = 70000;
    std::vector<Call> received;
    HttpPeer http;  // last: its thread ends before the rest goes
};
