// A parsed URL: protocol, host, port, file and reference, optionally resolved against a context URL.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class Exception;
class HttpURLConnection;

namespace MNET {

class URL : public Object {
public:
    // Parses an absolute URL. A parse error sets err; the object is still complete and deleted as usual.
    URL(const String& text, Exception*& err);
    // Parses text relative to context (may be null).
    URL(const URL* context, const String& text, Exception*& err);
    URL(const URL& other);
    ~URL() override;

    const String& getProtocol() const { return protocol; }
    const String& getHost() const { return host; }
    // -1 when the text gives none.
    int getPort() const { return port; }
    const String& getFile() const { return file; }
    const String& getRef() const { return ref; }
    void set(const String& protocol, const String& host, int port, const String& file, const String& ref);

    // A new connection for this URL (caller owns it), not yet connected.
    HttpURLConnection* openConnection() const;

    // URL text as it may be logged: scheme, host and path, without the user part, query or fragment, which may
    // carry passwords and identifiers. The text need not parse.
    static String forLog(const String& text);
    // The UTF-8 form of value with every byte other than letters, digits, "-", ".", "_" and "~" as "%XX": a value
    // that can stand in a query whatever it holds.
    static String encodeQueryValue(const String& value);

    URL& operator=(const URL&) = delete;

private:
    void parse(const URL* context, const String& text, Exception*& err);
    void parseURL(const String& text, int start, int limit);

    String protocol;
    String host;
    int port;
    String file;
    String ref;
};

}  // namespace MNET
