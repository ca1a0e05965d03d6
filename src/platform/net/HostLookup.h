// Host names and IPv4 addresses: dotted text, forward and reverse lookup, the local host name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct Ipv4Address {
    uint8_t bytes[4];
};

// Parses dotted IPv4 text as inet_addr does; false for text it does not take (including 255.255.255.255,
// whose value is inet_addr's error value).
bool parseIpv4(const char* text, uint8_t out[4]);

// Looks a host name up (IPv4 only). Returns 0 with the addresses in the resolver's order, or the
// resolver's error code (never 0) when the lookup fails.
int lookupHost(const char* name, std::vector<Ipv4Address>& out);

// Reverse lookup of an IPv4 address; empty when no name is known.
std::string reverseLookup(const uint8_t address[4]);

// Starts the socket layer; nothing to do on this system. Returns 0.
int netStartup();

// The local host name, or false with the system error in error.
bool localHostName(std::string& name, int& error);

}  // namespace plat
