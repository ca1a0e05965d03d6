// fuzz-libs: demoprograms
// Fuzz target: a request from arbitrary bytes answered by the demo's web services. Every request gets a whole HTTP
// answer and a log line; a tracking answer of 200 is the demo cell's or that of a cell without a position, and an
// account answer is the account's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "demo/DemoWebServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const DemoWebServer::Content content = [] {
        DemoWebServer::Content c;
        c.mcc = 262;
        c.mnc = 1;
        c.lac = 4711;
        c.cid = 1002;
        c.addresses = "1.0\nStatus=0\n\n\"NAME\"\n\"Rowing Club\"\n";
        return c;
    }();
    const std::string request(reinterpret_cast<const char*>(data), size);
    std::string logged;
    const std::string answer = DemoWebServer::answer(content, request, logged);
    const size_t headEnd = answer.find("\r\n\r\n");
    if (logged.empty() || answer.compare(0, 9, "HTTP/1.0 ") != 0 || headEnd == std::string::npos)
        std::abort();
    const std::string body = answer.substr(headEnd + 4);
    if (answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n") == std::string::npos)
        std::abort();
    if (logged.compare(0, 14, "getMyPeloxAdr:") == 0 && body != content.addresses)
        std::abort();
    if (answer.compare(9, 3, "200") == 0 && logged.compare(0, 14, "getMyPeloxAdr:") != 0 &&
        logged.compare(0, 19, "RetrieveCellTower: ") != 0)
        std::abort();
    return 0;
}
