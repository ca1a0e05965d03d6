// The network context of global slot 4: the device's own address and the proxy setting.
#pragma once

#include "mbase/Singleton.h"
#include "mbase/String.h"

class InetAddress;

class NetContext : public Singleton {
public:
    NetContext() = default;
    // Deletes localHost.
    ~NetContext() override;

    // Answered by host lookup for an absent host name; stays empty.
    InetAddress* defaultAddress = nullptr;
    // This device's address, owned; empty when the lookup failed.
    InetAddress* localHost = nullptr;
    // Empty when no proxy is set.
    String proxyHost;
    int proxyPort = 0;
};
