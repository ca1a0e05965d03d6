// The network context owns this device's address.
#include "mnet/NetContext.h"

#include "mnet/InetAddress.h"

NetContext::~NetContext() {
    delete localHost;
    localHost = nullptr;
}
