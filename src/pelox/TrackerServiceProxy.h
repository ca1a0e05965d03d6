// Client of the tracking web service's one SOAP operation, which answers the position of a radio cell.
#pragma once

#include <string>

#include "mbase/String.h"
#include "pelox/CellTower.h"

class TrackerServiceProxy {
public:
    // Statuses of a call; every failure is one of these, nothing is thrown.
    static constexpr int STATUS_OK = 0;
    static constexpr int STATUS_NO_HOST = -1;       // no usable endpoint or namespace host is configured
    static constexpr int STATUS_TRANSPORT = -2;     // connecting, sending or receiving failed (also a time-out)
    static constexpr int STATUS_HTTP = -3;          // an HTTP answer other than 200 and not a SOAP Fault
    static constexpr int STATUS_SOAP_FAULT = -4;    // the service answered with a SOAP Fault
    static constexpr int STATUS_BAD_ANSWER = -5;    // the answer is not the expected response
    static constexpr int STATUS_TOO_LARGE = -6;     // the answer is longer than MAX_ANSWER

    // Settings (registry values). The hosts have no default: the endpoint is on ServiceHost, the target
    // namespace is "http://" + NamespaceHost + "/Quorrel_WS". Each host is a name or address with an optional port.
    static const MCHAR* const SERVICE_HOST_SETTING;
    static const MCHAR* const NAMESPACE_HOST_SETTING;
    // Time-outs in milliseconds for connecting, for each wait on the answer and for the whole call (a peer that
    // trickles its answer holds the call no longer).
    static const MCHAR* const CONNECT_TIMEOUT_SETTING;
    static const MCHAR* const READ_TIMEOUT_SETTING;
    static const MCHAR* const CALL_TIMEOUT_SETTING;
    static constexpr int DEFAULT_CONNECT_TIMEOUT = 15000;
    static constexpr int DEFAULT_READ_TIMEOUT = 30000;
    static constexpr int DEFAULT_CALL_TIMEOUT = 45000;

    // Caps on the answer: its bytes and its element nesting.
    static constexpr int MAX_ANSWER = 65536;
    static constexpr int MAX_ANSWER_DEPTH = 16;

    // Bound to the endpoint url; null: the path "/ws/tracker.asmx" on the configured service host.
    explicit TrackerServiceProxy(const String* url);
    ~TrackerServiceProxy() = default;

    // Sends the request for the cell (mcc, mnc, lac, cid) and fills result from the answer. Returns
    // STATUS_OK, or a failure status with result left as it was.
    int RetrieveCellTower(int mcc, int mnc, int lac, int cid, CellTower& result);

    // The request body for the cell in the namespace ns (UTF-8 XML).
    static std::string requestBody(const std::string& ns, int mcc, int mnc, int lac, int cid);
    // Reads a SOAP answer of the given HTTP code in the namespace ns into tower; a status as above.
    static int readAnswer(int httpCode, const char* bytes, size_t length, const std::string& ns, CellTower& tower);

    TrackerServiceProxy(const TrackerServiceProxy&) = delete;
    TrackerServiceProxy& operator=(const TrackerServiceProxy&) = delete;

private:
    // Logs a failed call: its status and HTTP code only (the request and answer carry the user's whereabouts).
    static int failed(int status, int httpCode);

    String endpoint;  // empty: none configured
};
