// The base URLs of tile requests, built from the image provider's answer: the tile server's path and the query
// of map code, session and language, on the configured host and ports, directly and through the agent.
#pragma once

#include "mbase/String.h"

class TileBaseUrls {
public:
    // Where tiles are fetched from: the host, the host pair of the replacement rule (the primary host is replaced
    // by the alternate one; an empty primary never applies) and the ports of the plain and the second URL.
    struct Hosts {
        String host;
        String primary;
        String alternate;
        // 80 is written as no port.
        int port = 80;
        int secondPort = 8080;
    };

    // The four base URLs and a null, each new, or null when the path holds a character that is not a URL-path
    // character (the answer is refused). Free with freeList.
    static String** build(const Hosts& hosts, const String& agent, const String& sessionId, const String& path,
                          const String& language, const String& mapCode);
    static void freeList(String** list);

    // Letters, digits, "-._~!$&'()*+,;=:@/" and "%" with two hex digits.
    static bool isUrlPath(const String& path);
    // Everything but letters, digits and "-._~" as "%XX" of its UTF-8 bytes.
    static String encodeQueryValue(const String& value);
    // The host used for host: the alternate one when it is the primary host.
    static String chooseHost(const Hosts& hosts);
};
