// Base URLs of tile requests.
#include "mtiles/30/TileBaseUrls.h"

#include <cstring>
#include <string>

namespace {

bool isAlphaNum(MCHAR c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isHex(MCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isUnreserved(MCHAR c) { return isAlphaNum(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~'; }

// UTF-8 of one text (unpaired surrogates become U+FFFD).
std::string utf8(const String& s)
{
    std::string out;
    const MCHAR* p = s.c_str();
    const int n = s.length();
    for (int i = 0; i < n; i++) {
        uint32_t c = p[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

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
        if (isUnreserved(c) || (c < 0x80 && std::strchr("!$&'()*+,;=:@/", static_cast<char>(c)) && c != 0))
            continue;
        if (c == u'%' && i + 2 < n && isHex(p[i + 1]) && isHex(p[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

String TileBaseUrls::encodeQueryValue(const String& value)
{
    static const char HEX[] = "0123456789ABCDEF";
    String out;
    for (unsigned char b : utf8(value)) {
        if (b < 0x80 && isUnreserved(b)) {
            out.append(static_cast<MCHAR>(b));
            continue;
        }
        out.append(u'%');
        out.append(static_cast<MCHAR>(HEX[b >> 4]));
        out.append(static_cast<MCHAR>(HEX[b & 15]));
    }
    return out;
}

String TileBaseUrls::chooseHost(const Hosts& hosts)
{
    if (hosts.primary.length() > 0 && hosts.host.equalsIgnoreCase(&hosts.primary))
        return hosts.alternate;
    return hosts.host;
}

String** TileBaseUrls::build(const Hosts& hosts, const String& agent, const String& sessionId, const String& path,
                             const String& language, const String& mapCode)
{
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
        String through = withPort(host, hosts.port).append(u"/").append(agent).append(u"?r=");
        list[2 + i] = new String(through.append(*list[i]));
    }
    list[4] = nullptr;
    return list;
}

void TileBaseUrls::freeList(String** list)
{
    for (String** p = list; p && *p; p++)
        delete *p;
    delete[] list;
}
