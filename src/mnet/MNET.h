// The network package: start and end of its context, the proxy setting and connection release.
#pragma once

class NetContext;
class String;

namespace MNET {

// Creates the network context in slot 4 and looks up this device's address.
void init();
// Deletes the device's address and the network context; empties slot 4.
void deinit();
// The context of slot 4 (null outside init/deinit).
NetContext* getNetContext();

// Stores the proxy the HTTP client uses; an empty host means no proxy.
void setProxy(const String& host, int port);
// There is no system proxy here: port becomes 0, host stays unchanged.
void getSystemProxy(String& host, int& port);
// Nothing to release on this platform.
void releaseConnection();

}  // namespace MNET
