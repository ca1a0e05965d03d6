// The tracking web service's one SOAP 1.1 operation as a peer serves it: each cell-tower request checked against the
// service contract, and the answers written.
#pragma once

#include <string>
#include <vector>

class TrackerService {
public:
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

    // One request as received, with what the check found wrong with it (empty: a proper request).
    struct Call {
        std::string request;  // head and body as received
        std::string body;
        int mcc = 0, mnc = 0, lac = 0, cid = 0;
        std::vector<std::string> problems;
    };

    static constexpr const char* PATH = "/ws/tracker.asmx";
    static constexpr const char* SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/";

    // namespaceUri: the service's target namespace, which requests must use.
    explicit TrackerService(std::string namespaceUri) : ns(std::move(namespaceUri)) {}

    // Reads request (head and body as received) as a RetrieveCellTower call: a POST to PATH with the service's
    // content type and action, and an envelope holding mcc, mnc, lac and cid as xsd:int in this order.
    Call check(const std::string& request) const;
    // The whole HTTP answer to a proper call: the response with tower.
    std::string answer(const Tower& tower) const;
    // The whole HTTP answer to a call with problems: a SOAP Fault of the client's with HTTP 500.
    static std::string refusal();

    // A SOAP 1.1 envelope with a RetrieveCellTowerResponse for tower in namespace ns (also for fuzz seeds).
    static std::string responseEnvelope(const std::string& ns, const Tower& tower);
    static std::string faultEnvelope(const std::string& code, const std::string& text);
    // An HTTP/1.0 answer with the status line's rest (code and reason), XML content and body.
    static std::string httpAnswer(const std::string& status, const std::string& body);

    const std::string ns;
};
