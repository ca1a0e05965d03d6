// Dotted IPv4 text, name lookup, reverse lookup and the local host name.
#include "platform/net/HostLookup.h"

#include <gtest/gtest.h>

using namespace plat;

// Covers the way from text to address and back: dotted text is parsed without a lookup, names go
// through the resolver, and failure shows as false, a nonzero code or an empty result.
TEST(HostLookup, ParsesDottedText) {
    uint8_t a[4] = {};
    ASSERT_TRUE(parseIpv4("10.0.0.1", a));
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(a[3], 1);
    // Well-formed dotted text, yet refused just like a name.
    EXPECT_FALSE(parseIpv4("255.255.255.255", a));
    EXPECT_FALSE(parseIpv4("localhost", a));
}

TEST(HostLookup, ResolvesLocalhost) {
    std::vector<Ipv4Address> out;
    ASSERT_EQ(lookupHost("localhost", out), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].bytes[0], 127);
}

TEST(HostLookup, UnknownNameGivesErrorCode) {
    std::vector<Ipv4Address> out;
    // The .invalid domain is reserved and never resolves.
    EXPECT_NE(lookupHost("no-such-host.invalid", out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(HostLookup, ReverseLookupOfLoopback) {
    const uint8_t lo[4] = {127, 0, 0, 1};
    EXPECT_FALSE(reverseLookup(lo).empty());
}

TEST(HostLookup, LocalHostName) {
    std::string name;
    int error = 0;
    ASSERT_TRUE(localHostName(name, error));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(netStartup(), 0);
}
