// The tracking web service's cell-tower operation: request checks against the service contract and the answers.
#include "support/TrackerService.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/text/Utf8.h"
#include "platform/xml/XmlReader.h"

namespace {

std::string utf8(const std::u16string& s) {
    return plat::toUtf8(s.data(), s.size());
}

std::u16string wide(const std::string& s) {
    return plat::fromUtf8(s.data(), s.size());
}

// The value of the first head line whose name matches ignoring case (blanks after the colon dropped), or "\x01"
// when there is none.
std::string headerValue(const std::string& request, const std::string& name) {
    // Both searches start from the request line's end, so the request line itself is never taken
    // for a header. The CRLF that ends the last header is also the start of the blank line, so at
    // reaches headEnd there and body text is not searched.
    size_t headEnd = request.find("\r\n\r\n");
    size_t at = request.find("\r\n");
    while (at != std::string::npos && at < headEnd) {
        size_t lineStart = at + 2;
        size_t lineEnd = request.find("\r\n", lineStart);
        std::string line = request.substr(lineStart, lineEnd - lineStart);
        size_t colon = line.find(':');
        // Comparing the colon's position with the name's length first rejects lines with a longer
        // or shorter name, and also keeps the index into name in range below.
        if (colon == name.size()) {
            bool same = true;
            for (size_t i = 0; i < colon && same; ++i)
                same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
            if (same) {
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ')
                    ++v;
                return line.substr(v);
            }
        }
        at = lineEnd;
    }
    // The marker differs from each value that check expects, so a missing header is reported as a
    // problem in the same way as a wrong one.
    return "\x01";
}

// The target of a request line "METHOD target HTTP/1.0".
std::string requestTarget(const std::string& request) {
    // Takes what lies between the first two spaces. With fewer than two the result is empty, which
    // cannot equal PATH, so check reports it.
    size_t a = request.find(' ');
    size_t b = a == std::string::npos ? std::string::npos : request.find(' ', a + 1);
    return b == std::string::npos ? std::string() : request.substr(a + 1, b - a - 1);
}

// A decimal xsd:int text: optional sign, digits, within 32 bits.
bool parseInt(const std::u16string& text, int& out) {
    std::string s = utf8(text);
    if (s.empty())
        return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // Eleven characters are enough for a sign and ten digits, as in "-2147483648". The bound also
    // keeps atoll from overflowing: "99999999999" still fits in a long long and is then refused by
    // the range test. A sign alone is refused here too.
    if (i == s.size() || s.size() > 11)
        return false;
    for (size_t k = i; k < s.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return false;
    }
    long long v = std::atoll(s.c_str());
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    // Written only on success, so a refused text leaves the caller's value as it was.
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// status carries both code and reason, such as "200 OK". The length counts the bytes of body, so
// body must already be UTF-8 encoded.
std::string TrackerService::httpAnswer(const std::string& status, const std::string& body) {
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// code and text are inserted as they stand, so they must already be valid XML character data; the
// same holds for the tower fields in responseEnvelope.
std::string TrackerService::faultEnvelope(const std::string& code, const std::string& text) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<soap:Envelope xmlns:soap=\"") +
           SOAP_NS + "\"><soap:Body><soap:Fault><faultcode>" + code + "</faultcode><faultstring>" + text +
           "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
}

std::string TrackerService::refusal() {
    return httpAnswer("500 Internal Server Error", faultEnvelope("soap:Client", "Server did not recognize the request."));
}

// Does not look at any Call: the caller runs check first and picks between this and refusal by
// whether problems is empty.
std::string TrackerService::answer(const Tower& tower) const {
    return httpAnswer("200 OK", responseEnvelope(ns, tower));
}

std::string TrackerService::responseEnvelope(const std::string& ns, const Tower& t) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<soap:Envelope xmlns:soap=\"") +
           SOAP_NS +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body><RetrieveCellTowerResponse xmlns=\"" +
           ns + "\"><RetrieveCellTowerResult><CellTowerId>" + t.cellTowerId + "</CellTowerId><LAC>" + t.lac +
           "</LAC><CID>" + t.cid + "</CID><MCC>" + t.mcc + "</MCC><MNC>" + t.mnc + "</MNC><Source>" + t.source +
           "</Source><Longitude>" + t.longitude + "</Longitude><Latitude>" + t.latitude +
           "</Latitude></RetrieveCellTowerResult></RetrieveCellTowerResponse></soap:Body></soap:Envelope>";
}

// Collects problems instead of stopping at the first, so one Call can report a wrong method, path
// and header together. It returns early only where the later checks would have nothing to read.
TrackerService::Call TrackerService::check(const std::string& request) const {
    Call call;
    call.request = request;
    size_t headEnd = request.find("\r\n\r\n");
    // Without a blank line the body is empty, and the request then goes on to the XML parse like
    // any other.
    call.body = headEnd == std::string::npos ? std::string() : request.substr(headEnd + 4);
    auto problem = [&](const std::string& what) { call.problems.push_back(what); };
    if (request.compare(0, 5, "POST ") != 0)
        problem("method is not POST");
    if (requestTarget(request) != PATH)
        problem("path is " + requestTarget(request));
    if (headerValue(request, "Content-Type") != "text/xml; charset=utf-8")
        problem("Content-Type is " + headerValue(request, "Content-Type"));
    // The action is compared with its surrounding quotes: the service's namespace, a slash and the
    // operation name, all between double quotes.
    if (headerValue(request, "SOAPAction") != "\"" + ns + "/RetrieveCellTower\"")
        problem("SOAPAction is " + headerValue(request, "SOAPAction"));
    std::string error;
    auto root = plat::XmlReader::parse(call.body.data(), call.body.size(), error);
    if (!root) {
        problem("body does not parse: " + error);
        return call;
    }
    const std::u16string soap = wide(SOAP_NS);
    // Stays null unless the root is an Envelope in the SOAP namespace. A wrong root, a missing
    // Body and a missing operation thus all end in the one problem below.
    const plat::XmlElement* body = nullptr;
    if (root->ns == soap && root->localName == u"Envelope")
        body = root->child(soap, u"Body");
    const plat::XmlElement* op = body ? body->child(wide(ns), u"RetrieveCellTower") : nullptr;
    if (!op) {
        problem("no RetrieveCellTower in the envelope's body");
        return call;
    }
    // names and values run in parallel: entry i names the child expected at position i and the
    // Call field that takes its number. A change to the order has to be made in both.
    const char16_t* names[] = {u"mcc", u"mnc", u"lac", u"cid"};
    int* values[] = {&call.mcc, &call.mnc, &call.lac, &call.cid};
    // The exact count makes the indexing in the loop valid, so this check has to stay ahead of it.
    if (op->children.size() != 4) {
        problem("RetrieveCellTower has " + std::to_string(op->children.size()) + " children");
        return call;
    }
    for (int i = 0; i < 4; ++i) {
        const plat::XmlElement& c = *op->children[i];
        // The tests run left to right, so a number is stored only when namespace and name match. A
        // child that fails leaves its field at 0 and does not stop the ones after it from being
        // read.
        if (c.ns != wide(ns) || c.localName != names[i] || !parseInt(c.text, *values[i]))
            problem("child " + std::to_string(i) + " is " + utf8(c.localName) + " = " + utf8(c.text));
    }
    return call;
}
