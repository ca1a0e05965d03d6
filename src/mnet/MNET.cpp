// Start and end of the network package and its proxy setting.
#include "mnet/MNET.h"

#include "mbase/Exception.h"
#include "mbase/GlobalContext.h"
#include "mbase/String.h"
#include "mnet/InetAddress.h"
#include "mnet/NetContext.h"

namespace MNET {

void init() {
    NetContext* context = new NetContext;
    GlobalContext::setSlot(GlobalContext::SLOT_NET, context);
    // Asking for the host name also starts the socket layer; a failed lookup leaves localHost empty.
    String* name = InetAddress::getLocalHostName();
    if (!name)
        return;
    Exception* err = nullptr;
    context->localHost = InetAddress::getByName(name, err);
    delete err;
    delete name;
}

void deinit() {
    NetContext* context = getNetContext();
    GlobalContext::setSlot(GlobalContext::SLOT_NET, nullptr);
    delete context;
}

NetContext* getNetContext() { return static_cast<NetContext*>(GlobalContext::getSlot(GlobalContext::SLOT_NET)); }

void setProxy(const String& host, int port) {
    NetContext* context = getNetContext();
    if (!context) return;
    context->proxyHost = host;
    context->proxyPort = port;
}

void getSystemProxy(String& host, int& port) { port = 0; }

void releaseConnection() {}

}  // namespace MNET
