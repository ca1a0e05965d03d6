// URL parsing and resolution against a context.
#include "mnet/URL.h"

#include "mbase/Integer.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/MalformedURLException.h"

namespace MNET {

URL::URL(const String& spec, Exception*& err) : port(-1) {
    parse(nullptr, spec, err);
}

URL::URL(const URL* context, const String& spec, Exception*& err) : port(-1) {
    parse(context, spec, err);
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

void URL::parse(const URL* context, const String& spec, Exception*& err) {
    int limit = spec.length();
    while (limit > 0 && spec.charAt(limit - 1) <= ' ')
        --limit;
    int start = 0;
    while (start < limit && spec.charAt(start) <= ' ')
        ++start;
    if (spec.regionMatches(true, start, u"url:", 0, 4))
        start += 4;

    String newProtocol;
    for (int i = start; i < limit; ++i) {
        MCHAR c = spec.charAt(i);
        if (c == '/')
            break;
        if (c == ':') {
            newProtocol = spec.substring(start, i);
            newProtocol.toLowerCase();
            start = i + 1;
            break;
        }
    }

    if (context && (newProtocol.length() == 0 || newProtocol.equals(&context->protocol))) {
        protocol = context->protocol;
        host = context->host;
        port = context->port;
        file = context->file;
    } else {
        protocol = newProtocol;
    }
    if (protocol.length() == 0 && !err)
        err = new MalformedURLException(String("no protocol"));

    int hash = spec.indexOf(MCHAR('#'), start);
    if (hash >= 0 && hash < limit) {
        ref = spec.substring(hash + 1, limit);
        limit = hash;
    }
    parseURL(spec, start, limit);
}

void URL::parseURL(const String& spec, int start, int limit) {
    if (start <= limit - 2 && spec.charAt(start) == '/' && spec.charAt(start + 1) == '/') {
        int s = start + 2;
        int end = spec.indexOf(MCHAR('/'), s);
        // The authority never reaches into the reference cut off above.
        if (end < 0 || end > limit)
            end = limit;
        int colon = spec.indexOf(MCHAR(':'), s);
        port = -1;
        if (colon >= 0 && colon < end) {
            port = Integer::parseInt(spec.substring(colon + 1, end), 10);
            if (colon > s)
                host = spec.substring(s, colon);
        } else {
            host = spec.substring(s, end);
        }
        file.clear();
        start = end;
    }
    if (start < limit) {
        if (spec.charAt(start) == '/') {
            file = spec.substring(start, limit);
        } else {
            int slash = file.lastIndexOf(MCHAR('/'));
            if (slash >= 0)
                file = file.substring(0, slash + 1) + spec.substring(start, limit);
            else
                file = spec.substring(start, limit);
        }
    }
    for (int i; (i = file.indexOf(String("/./"))) >= 0;)
        file = file.substring(0, i) + file.substring(i + 2);
    for (int i; (i = file.indexOf(String("/../"))) >= 0;) {
        int j = i > 0 ? file.lastIndexOf(MCHAR('/'), i - 1) : -1;
        if (j >= 0)
            file = file.substring(0, j) + file.substring(i + 3);
        else
            file = file.substring(i + 3);
    }
}

}  // namespace MNET
