// Request configuration and response head access of an HTTP connection.
#include "mnet/AbstractHttpURLConnection.h"

#include "mbase/FilterOutputStream.h"

AbstractHttpURLConnection::AbstractHttpURLConnection(const MNET::URL& u)
    : URLConnection(u), responseHeaders(20), requestProperties(10), responseCode(0) {}

AbstractHttpURLConnection::~AbstractHttpURLConnection() {
    clearPairs(responseHeaders);
    clearPairs(requestProperties);
}

// The elements are deleted first because removeAllElements(false) only lowers the count. Null
// values need no test, as deleting null does nothing.
void AbstractHttpURLConnection::clearPairs(Vector& pairs) {
    for (int i = 0; i < pairs.size(); ++i)
        delete pairs.elementAt(i);
    pairs.removeAllElements(false);
}

String* AbstractHttpURLConnection::getHeaderField(const String& name) {
    // Walks from the last pair down, so the latest of repeated keys wins. Stopping at 2 leaves out
    // pair 0, the status line: with 6 elements only indexes 4 and 2 are tried.
    for (int i = responseHeaders.size() - 2; i >= 2; i -= 2) {
        String* key = static_cast<String*>(responseHeaders.elementAt(i));
        if (key && key->equalsIgnoreCase(&name))
            return static_cast<String*>(responseHeaders.elementAt(i + 1));
    }
    return nullptr;
}

String* AbstractHttpURLConnection::getHeaderField(int n) {
    if (n < 0 || n >= responseHeaders.size() / 2)
        return nullptr;
    // The string still belongs to responseHeaders, so the caller must not delete it or keep it
    // past disconnect.
    return static_cast<String*>(responseHeaders.elementAt(2 * n + 1));
}

String* AbstractHttpURLConnection::getHeaderFieldKey(int n) {
    if (n < 0 || n >= responseHeaders.size() / 2)
        return nullptr;
    return static_cast<String*>(responseHeaders.elementAt(2 * n));
}

OutputStream* AbstractHttpURLConnection::getOutputStream() {
    // Each call makes a new wrapper over the same body member, so what is written through it stays
    // here until disconnect resets it.
    return new FilterOutputStream(&body, false);
}

void AbstractHttpURLConnection::setRequestProperty(const String& key, const String* value) {
    for (int i = requestProperties.size() - 2; i >= 0; i -= 2) {
        String* k = static_cast<String*>(requestProperties.elementAt(i));
        // Keys are stored by addRequestProperty as new strings, never null, so k needs no test
        // here, unlike a response key.
        if (k->equalsIgnoreCase(&key)) {
            // setElementAt merely overwrites the slot, so the old value has to be deleted
            // beforehand.
            delete requestProperties.elementAt(i + 1);
            requestProperties.setElementAt(value ? new String(*value) : nullptr, i + 1);
            return;
        }
    }
    addRequestProperty(key, value);
}

void AbstractHttpURLConnection::addRequestProperty(const String& key, const String* value) {
    // Key and value go in together, even when the value is null: the searches step by two and rely
    // on keys at even indexes.
    requestProperties.addElement(new String(key));
    requestProperties.addElement(value ? new String(*value) : nullptr);
}

int AbstractHttpURLConnection::getResponseCode() {
    return responseCode;
}

void AbstractHttpURLConnection::setRequestMethod(const String& m) {
    method = m;
}

void AbstractHttpURLConnection::disconnect() {
    connected = false;
    body.reset();
    // Strings handed out by the header getters die here. The request properties, method and
    // response code are kept.
    clearPairs(responseHeaders);
}
