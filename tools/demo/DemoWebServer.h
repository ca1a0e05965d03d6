// The demo's web services on 127.0.0.1 at a free port: the tracking service's cell position ("RetrieveCellTower",
// POST to the service's path) and the account's addresses ("getMyPeloxAdr", GET of "/" with a query).
#pragma once

#include <functional>
#include <string>

#include "demo/DemoTown.h"
#include "support/LoopbackPeer.h"
#include "support/MapServiceScript.h"
#include "support/TrackerService.h"

class DemoWebServer {
public:
    // Bounds of a request: its head, and the body its Content-Length announces.
    static constexpr size_t MAX_HEAD_BYTES = 8192;
    static constexpr size_t MAX_BODY_BYTES = 16384;
    // The tracking service's namespace host as the client writes it into "http://<host>/Quorrel_WS".
    static constexpr const char* NAMESPACE_HOST = "127.0.0.1";

    // What the server answers.
    struct Content {
        // The cell whose position the tracking service knows (country, network, area code and cell id), and its
        // answer; any other cell is answered with both coordinates 0, as the service does for a cell it does not know.
        int mcc = 0, mnc = 0, lac = 0, cid = 0;
        TrackerService::Tower tower;
        // The account's answer: header and address records, as the account server writes them.
        std::string addresses;
    };

    // The demo's content on the town as map places it: the cell (mcc, mnc, lac, cid) at the town's middle, and an
    // account of a few made-up places at houses of the town.
    static Content demoContent(const demo::DemoTown& town, const mapservice::MapServiceScript& map, int mcc, int mnc,
                               int lac, int cid);

    // log gets one line per request on the server's thread; the account's login is never in it.
    DemoWebServer(Content content, std::function<void(const std::string&)> log);
    DemoWebServer(const DemoWebServer&) = delete;
    DemoWebServer& operator=(const DemoWebServer&) = delete;

    int port() const { return peer.port(); }

    // The whole HTTP answer of the services with content to request (head and body as received); the line for the
    // log in logged.
    static std::string answer(const Content& content, const std::string& request, std::string& logged);
    // The query's value of name, percent escapes decoded, or "\x01" when the target's query has none or its escapes
    // are broken.
    static std::string queryValue(const std::string& target, const std::string& name);

private:
    void serve(int fd);

    const Content content;
    std::function<void(const std::string&)> log;
    LoopbackPeer peer;  // last: its thread stops before the rest goes
};
