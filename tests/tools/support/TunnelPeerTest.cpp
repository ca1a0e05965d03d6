// test-labels: threads
// The tunnel end of the test service meeting requests whose numbers are not numbers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/LoopbackPeer.h"
#include "support/TunnelPeer.h"

namespace {

// Sends request to 127.0.0.1:port and reads the answer until the peer closes (at most 5 s without a byte).
std::string exchange(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && LoopbackPeer::writeAll(fd, request))
        got = LoopbackPeer::readAll(fd);
    ::close(fd);
    return got;
}

} // namespace

// A number the peer cannot read counts as not given: the request is kept and answered, and the peer serves on.
TEST(TunnelPeerTest, NumbersThatAreNotNumbersCountAsNotGiven) {
    struct Row {
        const char* name;
        std::string request;
        int64_t rb;
        int64_t bc;
        std::string text;
    } rows[] = {
        {"offsets in letters", "GET /Ab12Cd?c=1&id=5&rb=ten&bc=x1&r=0 HTTP/1.0\r\n\r\n", -1, -1, ""},
        {"an offset beyond any number", "GET /Ab12Cd?c=1&id=5&rb=99999999999999999999999&bc=0&r=0 HTTP/1.0\r\n\r\n",
         -1, 0, ""},
        {"a body length in letters", "POST /Ab12Cd?c=1&id=5&rb=0&bc=0&r=0 HTTP/1.0\r\nContent-Length: many\r\n\r\nab",
         0, 0, ""},
        {"a whole request", "POST /Ab12Cd?c=1&id=5&rb=0&bc=0&r=0 HTTP/1.0\r\nContent-Length: 2\r\n\r\nab", 0, 0,
         "ab"},
    };
    TunnelPeer peer;
    size_t seen = 0;
    for (const Row& row : rows) {
        const std::string got = exchange(peer.port(), row.request);
        EXPECT_EQ(0u, got.find("HTTP/1.0 200 ")) << row.name << ": " << got;
        const std::vector<TunnelPeer::Request> requests = peer.requests();
        ASSERT_EQ(++seen, requests.size()) << row.name;
        EXPECT_EQ(1, requests.back().kind) << row.name;
        EXPECT_EQ(row.rb, requests.back().rb) << row.name;
        EXPECT_EQ(row.bc, requests.back().bc) << row.name;
        EXPECT_EQ(row.text, requests.back().text) << row.name;
    }
}
