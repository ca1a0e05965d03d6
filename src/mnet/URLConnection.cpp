// Root of the URL connections.
#include "mnet/URLConnection.h"

URLConnection::URLConnection(const MNET::URL& u) : url(new MNET::URL(u)), connected(false) {}

URLConnection::~URLConnection() {
    delete url;
}
