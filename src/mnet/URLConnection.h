// Root of the connections a URL opens: the URL and whether the request was made.
#pragma once

#include "mbase/Object.h"
#include "mnet/URL.h"

class Exception;
class InputStream;
class OutputStream;
class String;

class URLConnection : public Object {
public:
    // Keeps a copy of url.
    explicit URLConnection(const MNET::URL& url);
    ~URLConnection() override;

    virtual void connect(Exception*& err) = 0;
    virtual String* getHeaderField(int n) = 0;
    virtual String* getHeaderField(const String& name) = 0;
    virtual String* getHeaderFieldKey(int n) = 0;
    virtual InputStream* getInputStream() = 0;
    virtual OutputStream* getOutputStream() = 0;
    virtual void setRequestProperty(const String& key, const String* value) = 0;
    virtual void addRequestProperty(const String& key, const String* value) = 0;

    // The URL of the current request (a followed redirect replaces it).
    const MNET::URL& getURL() const { return *url; }

    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

protected:
    MNET::URL* url;
    bool connected;
};
