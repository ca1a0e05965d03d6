// The tracking web service's cell-tower call: SOAP 1.1 request over the HTTP client, answer read by the XML reader.
#include "pelox/TrackerServiceProxy.h"

#include <cstdint>
#include <memory>

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/OutputStream.h"
#include "mbase/Registry.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "platform/text/NumberText.h"
#include "platform/text/Utf8.h"
#include "platform/xml/XmlReader.h"

// Looks up a radio cell's position with one blocking SOAP call and turns its outcome into a status
// code. The constructor settles the endpoint once, while the namespace host and the time-outs are
// read anew for each call. RetrieveCellTower checks the hosts, posts the text from requestBody,
// collects a bounded answer and hands it to readAnswer, which fills the caller's tower only when
// the whole answer is usable. Failures of the call pass through failed, which logs them and
// returns the same status.
const MCHAR* const TrackerServiceProxy::SERVICE_HOST_SETTING =
    u"HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\\ServiceHost";
const MCHAR* const TrackerServiceProxy::NAMESPACE_HOST_SETTING =
    u"HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\\NamespaceHost";
const MCHAR* const TrackerServiceProxy::CONNECT_TIMEOUT_SETTING =
    u"HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\\ConnectTimeout";
const MCHAR* const TrackerServiceProxy::READ_TIMEOUT_SETTING =
    u"HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\\ReadTimeout";
const MCHAR* const TrackerServiceProxy::CALL_TIMEOUT_SETTING =
    u"HKEY_LOCAL_MACHINE\\Software\\Ostrel\\Tracking\\CallTimeout";

namespace {

const char* const SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const ENDPOINT_PATH = "/ws/tracker.asmx";
const char* const NAMESPACE_PATH = "/Quorrel_WS";
const char* const OPERATION = "RetrieveCellTower";

// A host name or address with an optional port of 1 to 5 digits: the only text a host setting may put into the
// endpoint URL and into the namespace written in every request.
bool validHost(const String& s) {
    // Only the first colon splits name from port. With "host:8080" colon is 4 and digits below
    // becomes 9 - 4 - 1 = 4; a second colon would fall among the port characters and be refused as
    // no digit.
    int colon = s.indexOf(MCHAR(':'));
    int nameEnd = colon < 0 ? s.length() : colon;
    // 253 characters is the longest a DNS name can be in text form. A text that starts with the
    // colon has an empty name and is refused too.
    if (nameEnd == 0 || nameEnd > 253)
        return false;
    for (int i = 0; i < nameEnd; ++i) {
        MCHAR c = s.charAt(i);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    if (colon < 0)
        return true;
    int digits = s.length() - colon - 1;
    if (digits < 1 || digits > 5)
        return false;
    for (int i = colon + 1; i < s.length(); ++i) {
        if (s.charAt(i) < '0' || s.charAt(i) > '9')
            return false;
    }
    return true;
}

// The configured host at path, or empty when it is missing or not a host.
String hostSetting(const MCHAR* path) {
    // The registry hands over a string this function must delete, so it is copied before the trim
    // and the check.
    String* value = Registry::getString(String(path), nullptr);
    String host;
    if (value) {
        host = *value;
        host.trim();
        delete value;
    }
    // A malformed host is cleared and so ends up like a missing one. The log tells that a setting
    // was ignored, but not its text or its path.
    if (host.length() > 0 && !validHost(host)) {
        Log::getLog()->log(String("TrackerServiceProxy: host setting ignored, not a host name"), 4);
        host.clear();
    }
    return host;
}

// A zero or negative setting gives way to the fallback, so the connection is always handed a
// positive time-out as long as the fallback is positive.
int timeoutSetting(const MCHAR* path, int fallback) {
    int value = Registry::getInt(String(path), fallback);
    return value > 0 ? value : fallback;
}

// Cuts each character to one byte, so it suits only ASCII text. Its one caller passes a host that
// validHost has already limited to letters, digits, '-', '.' and ':'.
std::string ascii(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s.charAt(i));
    return out;
}

std::u16string wide(const std::string& s) {
    return plat::fromUtf8(s.data(), s.size());
}

// XML white space around a simple value is not part of it.
std::u16string collapsed(const std::u16string& text) {
    size_t b = text.find_first_not_of(u" \t\r\n");
    if (b == std::u16string::npos)
        return std::u16string();
    size_t e = text.find_last_not_of(u" \t\r\n");
    return text.substr(b, e - b + 1);
}

// An xsd:int: optional sign and decimal digits within 32 bits.
bool parseInt(const std::u16string& text, int& out) {
    std::u16string s = collapsed(text);
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    // The first test catches both an empty text and a lone sign. Ten digits are enough for any
    // 32-bit value and keep the sum below far inside 64 bits.
    if (i == s.size() || s.size() - i > 10)
        return false;
    int64_t v = 0;
    for (size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9')
            return false;
        v = v * 10 + (s[k] - '0');
    }
    if (s[0] == '-')
        v = -v;
    // The range is tested after the sign is applied, so -2147483648 passes while 2147483648 is
    // refused. out is written only once the value has passed.
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

// An xsd:decimal: optional sign, digits with at most one '.', at least one digit; no exponent.
bool parseDecimal(const std::u16string& text, double& out) {
    std::u16string s = collapsed(text);
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (s.size() > 64)
        return false;
    int digits = 0;
    int points = 0;
    for (size_t k = i; k < s.size(); ++k) {
        if (s[k] == '.')
            ++points;
        else if (s[k] >= '0' && s[k] <= '9')
            ++digits;
        else
            return false;
    }
    // "5." and ".5" both pass with one digit and one point, while "." has no digit and "1.2.3" has
    // two points. An exponent such as in "1e5" has already failed in the loop at the 'e'.
    if (digits == 0 || points > 1)
        return false;
    out = plat::parseDouble(s.data(), s.size());
    return true;
}

}  // namespace

// A given url is taken as it stands, without the host check. Otherwise the endpoint stays empty
// when no valid host is set, and RetrieveCellTower then answers STATUS_NO_HOST without opening a
// connection.
TrackerServiceProxy::TrackerServiceProxy(const String* url) {
    if (url) {
        endpoint = *url;
        return;
    }
    String host = hostSetting(SERVICE_HOST_SETTING);
    if (host.length() > 0)
        endpoint = String("http://") + host + ENDPOINT_PATH;
}

int TrackerServiceProxy::failed(int status, int httpCode) {
    Log::getLog()->log(String("TrackerServiceProxy::RetrieveCellTower failed: status ") + status + ", HTTP " + httpCode, 4);
    return status;
}

// ns is written into the attribute unescaped, so a caller must not pass quotes, '<' or '&' in it;
// the host check rules these out for RetrieveCellTower. The four numbers need no escaping.
std::string TrackerServiceProxy::requestBody(const std::string& ns, int mcc, int mnc, int lac, int cid) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                       "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"") +
           SOAP_NS + "\"><soap:Body><" + OPERATION + " xmlns=\"" + ns + "\"><mcc>" + std::to_string(mcc) +
           "</mcc><mnc>" + std::to_string(mnc) + "</mnc><lac>" + std::to_string(lac) + "</lac><cid>" +
           std::to_string(cid) + "</cid></" + OPERATION + "></soap:Body></soap:Envelope>";
}

// The checks run from the outside in: size, HTTP code, envelope, fault, then the fields. Their
// order decides which status is reported when several would fit.
int TrackerServiceProxy::readAnswer(int httpCode, const char* bytes, size_t length, const std::string& ns,
                                    CellTower& tower) {
    if (length > static_cast<size_t>(MAX_ANSWER))
        return STATUS_TOO_LARGE;
    // SOAP 1.1 sends its faults with HTTP 500, so that code has to be parsed as well before it can
    // be judged.
    if (httpCode != 200 && httpCode != 500)
        return STATUS_HTTP;
    plat::XmlReader::Limits limits;
    limits.maxBytes = MAX_ANSWER;
    limits.maxDepth = MAX_ANSWER_DEPTH;
    std::string error;
    // An unreadable document gives no root and so no body. That ends as STATUS_BAD_ANSWER under
    // code 200 and as STATUS_HTTP under 500.
    std::unique_ptr<plat::XmlElement> root = plat::XmlReader::parse(bytes, length, error, limits);
    const std::u16string soap = wide(SOAP_NS);
    const plat::XmlElement* body = nullptr;
    if (root && root->ns == soap && root->localName == u"Envelope")
        body = root->child(soap, u"Body");
    // The fault is looked for before the code is tested again, so a fault sent with code 200 is
    // also reported as one.
    if (body && body->child(soap, u"Fault"))
        return STATUS_SOAP_FAULT;
    // A 500 answer that is no SOAP Fault is the server's failure, not the service's.
    if (httpCode != 200)
        return STATUS_HTTP;
    // Elements match by namespace as well as by name. If ns differs from the one the service
    // writes, even a well-formed answer ends as STATUS_BAD_ANSWER.
    const std::u16string tns = wide(ns);
    const plat::XmlElement* response = body ? body->child(tns, u"RetrieveCellTowerResponse") : nullptr;
    const plat::XmlElement* r = response ? response->child(tns, u"RetrieveCellTowerResult") : nullptr;
    if (!r)
        return STATUS_BAD_ANSWER;
    // The pointer leads into the parsed tree and holds only while root lives. A missing element
    // gives null and an empty one an empty text; both are refused below.
    auto text = [&](const char16_t* name) -> const std::u16string* {
        const plat::XmlElement* e = r->child(tns, name);
        return e ? &e->text : nullptr;
    };
    // Fields are gathered in a local copy, so an answer that fails at the last field leaves the
    // caller's tower untouched.
    CellTower t;
    struct IntField {
        const char16_t* name;
        int* value;
    } ints[] = {{u"CellTowerId", &t.cellTowerId}, {u"LAC", &t.lac}, {u"CID", &t.cid},
                {u"MCC", &t.mcc},                 {u"MNC", &t.mnc}, {u"Source", &t.source}};
    for (const IntField& f : ints) {
        const std::u16string* v = text(f.name);
        if (!v || !parseInt(*v, *f.value))
            return STATUS_BAD_ANSWER;
    }
    const std::u16string* lon = text(u"Longitude");
    const std::u16string* lat = text(u"Latitude");
    if (!lon || !lat || !parseDecimal(*lon, t.longitude) || !parseDecimal(*lat, t.latitude))
        return STATUS_BAD_ANSWER;
    tower = t;
    return STATUS_OK;
}

int TrackerServiceProxy::RetrieveCellTower(int mcc, int mnc, int lac, int cid, CellTower& result) {
    String nsHost = hostSetting(NAMESPACE_HOST_SETTING);
    if (endpoint.length() == 0 || nsHost.length() == 0)
        return failed(STATUS_NO_HOST, 0);
    Exception* err = nullptr;
    // The URL reports a malformed endpoint through err. This function owns that exception and must
    // delete it on each way out.
    MNET::URL url(endpoint, err);
    if (err) {
        delete err;
        return failed(STATUS_NO_HOST, 0);
    }
    // The same ns goes into the body, the SOAPAction header and the reading of the answer, so the
    // three cannot drift apart.
    const std::string ns = "http://" + ascii(nsHost) + NAMESPACE_PATH;
    HttpURLConnection* connection = url.openConnection();
    connection->setRequestMethod(String("POST"));
    String contentType("text/xml; charset=utf-8");
    connection->setRequestProperty(String("Content-Type"), &contentType);
    // The header value is the namespace, a slash and the operation name, and the double quotes are
    // part of it, as SOAP 1.1 expects.
    String action((std::string("\"") + ns + "/" + OPERATION + "\"").c_str());
    connection->setRequestProperty(String("SOAPAction"), &action);
    connection->setConnectTimeout(timeoutSetting(CONNECT_TIMEOUT_SETTING, DEFAULT_CONNECT_TIMEOUT));
    connection->setReadTimeout(timeoutSetting(READ_TIMEOUT_SETTING, DEFAULT_READ_TIMEOUT));
    connection->setExchangeTimeout(timeoutSetting(CALL_TIMEOUT_SETTING, DEFAULT_CALL_TIMEOUT));

    std::string request = requestBody(ns, mcc, mnc, lac, cid);
    OutputStream* out = connection->getOutputStream();
    out->write(reinterpret_cast<const unsigned char*>(request.data()), 0, static_cast<int>(request.size()), err);
    delete out;
    // A failed write leaves err set, and connecting is then skipped so that the first error is the
    // one kept.
    if (!err)
        connection->connect(err);
    // The code is fetched even after an error, because the failure log wants it and the connection
    // is deleted before the log is written.
    int code = connection->getResponseCode();
    std::string answer;
    InputStream* in = err ? nullptr : connection->getInputStream();
    bool answered = in != nullptr;
    if (in) {
        unsigned char buf[4096];
        // Reading goes on until the size has passed MAX_ANSWER, not just reached it, so readAnswer
        // can tell an overlong answer from one that fits exactly. At most 65536 + 4096 = 69632
        // bytes are gathered.
        while (answer.size() <= static_cast<size_t>(MAX_ANSWER)) {
            int n = in->read(buf, 0, sizeof buf, err);
            if (n <= 0 || err)
                break;
            answer.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        }
        delete in;
    }
    // The stream is deleted before its connection. Whether there was a stream is kept in answered,
    // since in no longer points to anything by now.
    delete connection;
    // An error in the middle of reading discards the part already received; a cut answer is not
    // parsed.
    if (err) {
        delete err;
        return failed(STATUS_TRANSPORT, code);
    }
    if (!answered)
        return failed(STATUS_TRANSPORT, code);
    int status = readAnswer(code, answer.data(), answer.size(), ns, result);
    return status == STATUS_OK ? status : failed(status, code);
}
