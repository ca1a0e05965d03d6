// Host lookup over getaddrinfo/getnameinfo and dotted-text parsing over inet_addr.
#include "platform/net/HostLookup.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

bool parseIpv4(const char* text, uint8_t out[4]) {
    in_addr_t a = ::inet_addr(text);
    if (a == INADDR_NONE)
        return false;
    std::memcpy(out, &a, 4);
    return true;
}

int lookupHost(const char* name, std::vector<Ipv4Address>& out) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address
    addrinfo* res = nullptr;
    int r = ::getaddrinfo(name, nullptr, &hints, &res);
    // EAI_SYSTEM only says that the reason is in errno, so errno is returned in its place unless
    // it is 0, which would read as success.
    if (r != 0)
        return r == EAI_SYSTEM && errno != 0 ? errno : r;
    // Results are appended; entries already in out stay.
    for (addrinfo* p = res; p; p = p->ai_next) {
        if (p->ai_family != AF_INET || !p->ai_addr)
            continue;
        Ipv4Address a;
        std::memcpy(a.bytes, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr, 4);
        out.push_back(a);
    }
    ::freeaddrinfo(res);
    return 0;
}

std::string reverseLookup(const uint8_t address[4]) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr, address, 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail here instead of coming back as dotted text.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return std::string();
    return host;
}

int netStartup() {
    return 0;
}

bool localHostName(std::string& name, int& error) {
    char buf[256];
    if (::gethostname(buf, sizeof buf) != 0) {
        error = errno;
        return false;
    }
    // A name cut to fit the buffer may lack its terminator, so the last byte is forced to zero
    // before the copy.
    buf[sizeof buf - 1] = 0;
    name = buf;
    return true;
}

}  // namespace plat
