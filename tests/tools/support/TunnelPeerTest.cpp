// test-labels: threads
// The tunnel end of the test service meeting requests whose numbers are not numbers.
#include <gtest/gtest.h>

#include <string>

#include "support/LoopbackPeer.h"
#include "support/TunnelPeer.h"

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
        const std::string got = LoopbackPeer::exchange(peer.port(), row.request, false);
        EXPECT_EQ(0u, got.find("HTTP/1.0 200 ")) << row.name << ": " << got;
        const std::vector<TunnelPeer::Request> requests = peer.requests();
        ASSERT_EQ(++seen, requests.size()) << row.name;
        EXPECT_EQ(1, requests.back().kind) << row.name;
        EXPECT_EQ(row.rb, requests.back().rb) << row.name;
        EXPECT_EQ(row.bc, requests.back().bc) << row.name;
        EXPECT_EQ(row.text, requests.back().text) << row.name;
    }
}
