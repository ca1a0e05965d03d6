// Base URLs of tile requests.
#include "mtiles/30/TileBaseUrls.h"

#include <cstring>

#include "mnet/URL.h"

namespace {

// Builds the null-terminated list of URLs that tile requests start from: one for each of two
// ports, then the same two wrapped in a call to the agent. The path is checked but not encoded,
// the query values are encoded but not checked, and host and agent go in as given. The caller owns
// the list until freeList.
bool isAlphaNum(MCHAR c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isHex(MCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isUnreserved(MCHAR c) { return isAlphaNum(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~'; }

String withPort(const String& host, int port)
{
    String out(u"http://");
    out.append(host);
    if (port != 80)
        out.append(u":").append(port);
    return out;
}

} // namespace

bool TileBaseUrls::isUrlPath(const String& path)
{
    const MCHAR* p = path.c_str();
    const int n = path.length();
    for (int i = 0; i < n; i++) {
        const MCHAR c = p[i];
        // The range test comes before the cast, which could narrow a wide character to an allowed
        // one. Zero is excluded because strchr also finds the terminator.
        if (isUnreserved(c) || (c < 0x80 && std::strchr("!$&'()*+,;=:@/", static_cast<char>(c)) && c != 0))
            continue;
        // "%2F" passes, while "%2" at the end or "%zz" is refused.
        if (c == u'%' && i + 2 < n && isHex(p[i + 1]) && isHex(p[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

String TileBaseUrls::encodeQueryValue(const String& value) { return MNET::URL::encodeQueryValue(value); }

String TileBaseUrls::chooseHost(const Hosts& hosts)
{
    if (hosts.primary.length() > 0 && hosts.host.equalsIgnoreCase(&hosts.primary))
        return hosts.alternate;
    return hosts.host;
}

String** TileBaseUrls::build(const Hosts& hosts, const String& agent, const String& sessionId, const String& path,
                             const String& language, const String& mapCode)
{
    // Done before any allocation, so a refusal leaves nothing to free.
    if (!isUrlPath(path))
        return nullptr;
    String query(u"?m=");
    query.append(encodeQueryValue(mapCode)).append(u"&s=").append(encodeQueryValue(sessionId));
    query.append(u"&l=").append(encodeQueryValue(language));
    const String host = chooseHost(hosts);
    String** list = new String*[5];
    list[0] = new String(withPort(host, hosts.port).append(u"/").append(path).append(query));
    list[1] = new String(withPort(host, hosts.secondPort).append(u"/").append(path).append(query));
    // The agent reads the nested URL raw: it is appended as it is.
    for (int i = 0; i < 2; i++) {
        // Both agent URLs use the first port; only the nested URL differs, entry 2 wrapping entry
        // 0 and entry 3 wrapping entry 1.
        String through = withPort(host, hosts.port).append(u"/").append(agent).append(u"?r=");
        list[2 + i] = new String(through.append(*list[i]));
    }
    list[4] = nullptr;
    return list;
}

void TileBaseUrls::freeList(String** list)
{
    // Stops at the closing null; a null list is accepted and does nothing.
    for (String** p = list; p && *p; p++)
        delete *p;
    delete[] list;
}
