// The scripted tracking service: request checks against the service contract and the scripted answers.
#include "support/TrackerPeer.h"

#include <cctype>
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
    size_t headEnd = request.find("\r\n\r\n");
    size_t at = request.find("\r\n");
    while (at != std::string::npos && at < headEnd) {
        size_t lineStart = at + 2;
        size_t lineEnd = request.find("\r\n", lineStart);
        std::string line = request.substr(lineStart, lineEnd - lineStart);
        size_t colon = line.find(':');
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
    return "\x01";
}

// A decimal xsd:int text: optional sign, digits, within 32 bits.
bool parseInt(const std::u16string& text, int& out) {
    std::string s = utf8(text);
    if (s.empty())
        return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size() || s.size() > 11)
        return false;
    for (size_t k = i; k < s.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return false;
    }
    long long v = std::atoll(s.c_str());
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

std::string httpAnswer(const std::string& status, const std::string& body) {
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string faultEnvelope(const std::string& code, const std::string& text) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<soap:Envelope xmlns:soap=\"") +
           TrackerPeer::SOAP_NS + "\"><soap:Body><soap:Fault><faultcode>" + code + "</faultcode><faultstring>" + text +
           "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
}

}  // namespace

TrackerPeer::TrackerPeer(std::string namespaceUri)
    : ns(std::move(namespaceUri)), http([this](const std::string& request) { return answer(request); }) {}

std::string TrackerPeer::url() const {
    return "http://127.0.0.1:" + std::to_string(port()) + PATH;
}

void TrackerPeer::setScript(Script s) {
    {
        std::lock_guard<std::mutex> g(lock);
        script = s;
    }
    http.holdAfterAnswer(s == Script::Stall);
    http.trickle(s == Script::Trickle ? 20 : 0, HttpPeer::HEAD);
}

void TrackerPeer::setTower(const Tower& t) {
    std::lock_guard<std::mutex> g(lock);
    tower = t;
}

void TrackerPeer::setTooLargeBytes(size_t n) {
    std::lock_guard<std::mutex> g(lock);
    tooLargeBytes = n;
}

std::vector<TrackerPeer::Call> TrackerPeer::calls() {
    std::lock_guard<std::mutex> g(lock);
    return received;
}

std::string TrackerPeer::responseEnvelope(const std::string& ns, const Tower& t) {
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

TrackerPeer::Call TrackerPeer::check(const std::string& request) const {
    Call call;
    call.request = request;
    size_t headEnd = request.find("\r\n\r\n");
    call.body = headEnd == std::string::npos ? std::string() : request.substr(headEnd + 4);
    auto problem = [&](const std::string& what) { call.problems.push_back(what); };
    if (request.compare(0, 5, "POST ") != 0)
        problem("method is not POST");
    if (HttpPeer::target(request) != PATH)
        problem("path is " + HttpPeer::target(request));
    if (headerValue(request, "Content-Type") != "text/xml; charset=utf-8")
        problem("Content-Type is " + headerValue(request, "Content-Type"));
    if (headerValue(request, "SOAPAction") != "\"" + ns + "/RetrieveCellTower\"")
        problem("SOAPAction is " + headerValue(request, "SOAPAction"));
    std::string error;
    auto root = plat::XmlReader::parse(call.body.data(), call.body.size(), error);
    if (!root) {
        problem("body does not parse: " + error);
        return call;
    }
    const std::u16string soap = wide(SOAP_NS);
    const plat::XmlElement* body = nullptr;
    if (root->ns == soap && root->localName == u"Envelope")
        body = root->child(soap, u"Body");
    const plat::XmlElement* op = body ? body->child(wide(ns), u"RetrieveCellTower") : nullptr;
    if (!op) {
        problem("no RetrieveCellTower in the envelope's body");
        return call;
    }
    const char16_t* names[] = {u"mcc", u"mnc", u"lac", u"cid"};
    int* values[] = {&call.mcc, &call.mnc, &call.lac, &call.cid};
    if (op->children.size() != 4) {
        problem("RetrieveCellTower has " + std::to_string(op->children.size()) + " children");
        return call;
    }
    for (int i = 0; i < 4; ++i) {
        const plat::XmlElement& c = *op->children[i];
        if (c.ns != wide(ns) || c.localName != names[i] || !parseInt(c.text, *values[i]))
            problem("child " + std::to_string(i) + " is " + utf8(c.localName) + " = " + utf8(c.text));
    }
    return call;
}

std::string TrackerPeer::answer(const std::string& request) {
    Call call = check(request);
    std::lock_guard<std::mutex> g(lock);
    bool proper = call.problems.empty();
    received.push_back(std::move(call));
    if (!proper)
        return httpAnswer("500 Internal Server Error", faultEnvelope("soap:Client", "Server did not recognize the request."));
    switch (script) {
        case Script::Answer:
        case Script::Trickle:
            return httpAnswer("200 OK", responseEnvelope(ns, tower));
        case Script::Fault:
            return httpAnswer("500 Internal Server Error",
                              faultEnvelope("soap:Server", "Server was unable to process request."));
        case Script::Malformed: {
            std::string cut = responseEnvelope(ns, tower);
            return httpAnswer("200 OK", cut.substr(0, cut.size() / 2));
        }
        case Script::TooLarge: {
            std::string padded = responseEnvelope(ns, tower);
            size_t at = padded.find("<soap:Body>");
            padded.insert(at, tooLargeBytes > padded.size() ? tooLargeBytes - padded.size() + 1 : 1, ' ');
            return httpAnswer("200 OK", padded);
        }
        case Script::WrongNamespace:
            return httpAnswer("200 OK", responseEnvelope(ns + "/other", tower));
        case Script::NotFound:
            return "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nNot Found";
        case Script::Stall:
            return std::string();
    }
    return std::string();
}
