// The scripted tracking service: the service's request checks, and the answers the script asks for.
#include "support/TrackerPeer.h"

// http is the last member, so script, tower and the rest are already constructed when its handler
// can first call answer().
TrackerPeer::TrackerPeer(std::string namespaceUri)
    : service(std::move(namespaceUri)), http([this](const std::string& request) { return answer(request); }) {}

std::string TrackerPeer::url() const {
    return "http://127.0.0.1:" + std::to_string(port()) + PATH;
}

// Both http modes are set on every call, so choosing another script also switches off what Stall
// or Trickle had turned on. The lock covers script alone and is given back before http is called.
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

std::string TrackerPeer::answer(const std::string& request) {
    Call call = service.check(request);
    std::lock_guard<std::mutex> g(lock);
    // Read before the move below, which leaves call's problems unspecified. An improper request is
    // recorded too, then refused whatever the script says, even under Stall.
    bool proper = call.problems.empty();
    received.push_back(std::move(call));
    if (!proper)
        return TrackerService::refusal();
    switch (script) {
        case Script::Answer:
        case Script::Trickle:
            return service.answer(tower);
        case Script::Fault:
            return TrackerService::httpAnswer(
                "500 Internal Server Error",
                TrackerService::faultEnvelope("soap:Server", "Server was unable to process request."));
        case Script::Malformed: {
            std::string cut = responseEnvelope(service.ns, tower);
            return TrackerService::httpAnswer("200 OK", cut.substr(0, cut.size() / 2));
        }
        case Script::TooLarge: {
            std::string padded = responseEnvelope(service.ns, tower);
            size_t at = padded.find("<soap:Body>");
            // Spaces between elements leave the XML well formed. With tooLargeBytes 70000 and an
            // envelope of 600 bytes, 69401 spaces make 70001. Comparing first keeps the unsigned
            // subtraction from wrapping; an envelope already long enough gets one space.
            padded.insert(at, tooLargeBytes > padded.size() ? tooLargeBytes - padded.size() + 1 : 1, ' ');
            return TrackerService::httpAnswer("200 OK", padded);
        }
        case Script::WrongNamespace:
            return TrackerService::httpAnswer("200 OK", responseEnvelope(service.ns + "/other", tower));
        case Script::NotFound:
            return "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nNot Found";
        // The silence comes from the empty answer together with holdAfterAnswer, set in
        // setScript().
        case Script::Stall:
            return std::string();
    }
    return std::string();
}
