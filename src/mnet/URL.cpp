// URL parsing and resolution against a context.
#include "mnet/URL.h"

#include "mbase/Integer.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/MalformedURLException.h"
#include "platform/text/Utf8.h"

#include <initializer_list>

namespace MNET {

// Splits URL text into protocol, host, port, file and reference, taking what is left out from an
// optional context. parse trims the text, finds the protocol, copies the context's parts and cuts
// off the reference; parseURL then overwrites host and port if the text names them and merges the
// path. That order matters, as parseURL builds on the fields already copied. Two static helpers
// work on plain text apart from this: one encodes query values, the other shortens URLs for
// logging.
URL::URL(const String& text, Exception*& err) : port(-1) {
    parse(nullptr, text, err);
}

URL::URL(const URL* context, const String& text, Exception*& err) : port(-1) {
    parse(context, text, err);
}

URL::URL(const URL& other)
    : Object(), protocol(other.protocol), host(other.host), port(other.port), file(other.file), ref(other.ref) {}

URL::~URL() = default;

void URL::set(const String& newProtocol, const String& newHost, int newPort, const String& newFile, const String& newRef) {
    protocol = newProtocol;
    host = newHost;
    port = newPort;
    file = newFile;
    ref = newRef;
}

HttpURLConnection* URL::openConnection() const {
    return new HttpURLConnection(*this);
}

String URL::encodeQueryValue(const String& value) {
    static const char HEX[] = "0123456789ABCDEF";
    String out;
    // Works on UTF-8 bytes, not characters: a space becomes "%20" and U+00E9, two bytes long,
    // becomes "%C3%A9".
    for (unsigned char b : plat::toUtf8(value.c_str(), static_cast<size_t>(value.length()))) {
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~';
        if (plain) {
            out.append(static_cast<MCHAR>(b));
            continue;
        }
        out.append(u'%');
        out.append(static_cast<MCHAR>(HEX[b >> 4]));
        out.append(static_cast<MCHAR>(HEX[b & 15]));
    }
    return out;
}

// Copies the scheme, drops everything up to the user part's end, then cuts at the first '?' or
// '#': "//u:p@h/a?x=1" becomes "//h/a".
String URL::forLog(const String& text) {
    String rest = text;
    String shown;
    // The host part follows the scheme's "//", or a leading "//" when the scheme is left out; a "://" after the
    // first '/', '?' or '#' belongs to the path or the query.
    int scheme = text.indexOf(String(u"://"));
    for (MCHAR c : {u'/', u'?', u'#'}) {
        const int at = text.indexOf(c);
        if (scheme >= 0 && at >= 0 && at < scheme)
            scheme = -1;
    }
    if (scheme >= 0)
        scheme += 3;
    else if (text.startsWith(u"//"))
        scheme = 2;
    if (scheme >= 0) {
        shown = text.substring(0, scheme);
        rest = text.substring(scheme);
        int hostEnd = rest.length();
        for (MCHAR c : {u'/', u'?', u'#'}) {
            const int at = rest.indexOf(c);
            if (at >= 0 && at < hostEnd)
                hostEnd = at;
        }
        String host = rest.substring(0, hostEnd);
        int user = -1;
        // The last '@' ends the user part, since a password may hold one itself. Without any, user
        // stays -1 and the whole host is kept.
        for (int i = host.indexOf(u'@'); i >= 0; i = host.indexOf(u'@', i + 1))
            user = i;
        shown += host.substring(user + 1);
        rest = rest.substring(hostEnd);
    }
    int pathEnd = rest.length();
    for (MCHAR c : {u'?', u'#'}) {
        const int at = rest.indexOf(c);
        if (at >= 0 && at < pathEnd)
            pathEnd = at;
    }
    return shown + rest.substring(0, pathEnd);
}

void URL::parse(const URL* context, const String& text, Exception*& err) {
    int limit = text.length();
    // Everything up to the space character is trimmed at both ends, control characters included.
    while (limit > 0 && text.charAt(limit - 1) <= ' ')
        --limit;
    int start = 0;
    while (start < limit && text.charAt(start) <= ' ')
        ++start;
    if (text.regionMatches(true, start, u"url:", 0, 4))
        start += 4;

    // A colon gives a protocol even when nothing stands before it; an empty one matches no context.
    String newProtocol;
    bool protocolFound = false;
    for (int i = start; i < limit; ++i) {
        MCHAR c = text.charAt(i);
        // A slash ends the search, so the colon in "a/b:c" belongs to the path and the text stays
        // relative.
        if (c == '/')
            break;
        if (c == ':') {
            newProtocol = text.substring(start, i);
            newProtocol.toLowerCase();
            protocolFound = true;
            start = i + 1;
            break;
        }
    }

    // Naming the context's own protocol still counts as relative. The context's reference is not
    // taken over.
    if (context && (!protocolFound || newProtocol.equals(&context->protocol))) {
        protocol = context->protocol;
        host = context->host;
        port = context->port;
        file = context->file;
    } else {
        protocol = newProtocol;
    }
    // An earlier error is kept, and parsing goes on so that the other fields are still filled.
    if (protocol.length() == 0 && !err)
        err = new MalformedURLException(String("no protocol"));

    // Cut before the path is handled, so slashes in the reference have no effect there: "a#b/c"
    // leaves "a" as path and "b/c" as reference.
    int hash = text.indexOf(MCHAR('#'), start);
    if (hash >= 0 && hash < limit) {
        ref = text.substring(hash + 1, limit);
        limit = hash;
    }
    parseURL(text, start, limit);
}

void URL::parseURL(const String& text, int start, int limit) {
    if (start <= limit - 2 && text.charAt(start) == '/' && text.charAt(start + 1) == '/') {
        int s = start + 2;
        int end = text.indexOf(MCHAR('/'), s);
        // The authority never reaches into the reference cut off above.
        if (end < 0 || end > limit)
            end = limit;
        int colon = text.indexOf(MCHAR(':'), s);
        // A text with its own authority never inherits the context's port; -1 stands unless a
        // colon follows.
        port = -1;
        if (colon >= 0 && colon < end) {
            port = Integer::parseInt(text.substring(colon + 1, end), 10);
            // With nothing before the colon, as in "//:80/x", the host from the context stays.
            if (colon > s)
                host = text.substring(s, colon);
        } else {
            host = text.substring(s, end);
        }
        // The context's path does not apply to a newly named authority, so "//h" ends with an
        // empty file.
        file.clear();
        start = end;
    }
    // If nothing is left, as for a text of only "#x", the context's file stays whole.
    if (start < limit) {
        if (text.charAt(start) == '/') {
            file = text.substring(start, limit);
        } else {
            // A relative path replaces what follows the last slash: "c" against "/a/b" gives
            // "/a/c".
            int slash = file.lastIndexOf(MCHAR('/'));
            if (slash >= 0)
                file = file.substring(0, slash + 1) + text.substring(start, limit);
            else
                file = text.substring(start, limit);
        }
    }
    // Keeps the second slash of the match: "/a/./b" becomes "/a/b".
    for (int i; (i = file.indexOf(String("/./"))) >= 0;)
        file = file.substring(0, i) + file.substring(i + 2);
    for (int i; (i = file.indexOf(String("/../"))) >= 0;) {
        // Finds the start of the segment before the match: "/a/b/../c" has i = 4 and j = 2 and
        // becomes "/a/c". At i = 0 there is no segment to remove, so "/../c" becomes just "/c".
        int j = i > 0 ? file.lastIndexOf(MCHAR('/'), i - 1) : -1;
        if (j >= 0)
            file = file.substring(0, j) + file.substring(i + 3);
        else
            file = file.substring(i + 3);
    }
}

}  // namespace MNET
