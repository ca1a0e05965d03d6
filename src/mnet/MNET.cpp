// Start and end of the network package and its proxy setting.
#include "mnet/MNET.h"

#include "mbase/GlobalContext.h"
#include "mbase/String.h"
#include "mnet/NetContext.h"

namespace MNET {

void init() {
    NetContext* context = new NetContext;
    GlobalContext::setSlot(GlobalContext::SLOT_NET, context);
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
