// Named input streams fetched by HTTP GET.
#include "mnet/URLInputStreamDictionary.h"

#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mnet/URLConnectionInputStream.h"

// Fetches a name as a URL: parse it, open a connection with the stored time-outs, send a GET,
// check the status and wrap the body. The connection belongs to this method until the returned
// stream takes it over, so a failure before that must delete it.
InputStream* URLInputStreamDictionary::open(const String& name, Exception*& err) {
    Exception* parseError = nullptr;
    MNET::URL url(name, parseError);
    if (parseError) {
        Log::getLog()->log(String("Problems creating MNET::URL"), 4);
        // Callers get an IOException with the parser's message; the original error is freed here.
        err = new IOException(parseError->getMessage());
        delete parseError;
        return nullptr;
    }
    HttpURLConnection* connection = url.openConnection();
    connection->setRequestMethod(String("GET"));
    connection->setConnectTimeout(connectTimeout);
    connection->setReadTimeout(readTimeout);
    connection->setExchangeTimeout(exchangeTimeout);
    connection->connect(err);
    // An error page is not the resource that was asked for.
    int code = connection->getResponseCode();
    // Integer division accepts 200 to 299: 204 gives 2, 404 gives 4.
    if (!err && code / 100 != 2)
        err = new IOException(String("HTTP error ") + code + " " + connection->getResponseMessage());
    InputStream* body = err ? nullptr : connection->getInputStream();
    if (!body) {
        Log::getLog()->log(String("Problems with connection->getInputStream"), 4);
        // A missing body without an error still needs one, since null promises that err is set.
        if (!err)
            err = new IOException(String("no response"));
        delete connection;
        return nullptr;
    }
    return new URLConnectionInputStream(body, connection);
}
