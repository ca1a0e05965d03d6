// The demo's web services: the tracking service's cell position and the account's addresses.
#include "demo/DemoWebServer.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/text/Utf8.h"
#include "support/QueryText.h"

namespace {

// An answer that a client may take at most this long to read.
constexpr int SEND_TIMEOUT_MS = 5000;
// The value of the query's "action" that selects the account's addresses; it also starts the log
// line of that answer.
const char* const ACCOUNT_ACTION = "getMyPeloxAdr";

// The length counts the bytes of body, not its characters, so UTF-8 text has to be encoded before
// it comes here.
std::string plainAnswer(const std::string& status, const std::string& type, const std::string& body) {
    return "HTTP/1.0 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The Content-Length of head (0 without one), or -1 when it is no decimal number of at most limit.
long contentLength(const std::string& head, size_t limit) {
    // Header names may come in any case, so the search runs on a lowered copy; the digits are the
    // same in it.
    std::string lower;
    for (char c : head)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading line feed ties the name to the start of a header line, so "X-Content-Length:"
    // does not match.
    const size_t at = lower.find("\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    // 16 is the length of the searched text: the line feed, the 14 letters and hyphen of the name,
    // and the colon.
    size_t v = at + 16;
    while (v < lower.size() && lower[v] == ' ')
        ++v;
    const size_t end = lower.find_first_not_of("0123456789", v);
    // No digit at all, as in "-5", gives -1. At most nine digits are taken, so strtol cannot
    // overflow; digits that run to the very end of head leave end at npos and are refused by the
    // same test.
    if (end == v || end - v > 9)
        return -1;
    const long n = std::strtol(lower.c_str() + v, nullptr, 10);
    return static_cast<size_t>(n) > limit ? -1 : n;
}

// A coordinate with seven decimals: finer than a centimetre, in degrees as in minutes of arc.
std::string fixed(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

// A field of the account's answer: quoted, a quote doubled.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

DemoWebServer::Content DemoWebServer::demoContent(const demo::DemoTown& town, const mapservice::MapServiceScript& map,
                                                  int mcc, int mnc, int lac, int cid) {
    // Minutes of arc of a point of the town's raster, as the map service places it.
    auto longitude = [&map](const demo::Point& p) { return p.x * map.scaleX + map.originX; };
    // The raster's y grows downwards and latitude upwards, so y is taken from the raster's height
    // before scaling: at y = rasterHeight the result is originY.
    auto latitude = [&map](const demo::Point& p) { return (map.rasterHeight - p.y) * map.scaleY + map.originY; };
    Content c;
    c.mcc = mcc;
    c.mnc = mnc;
    c.lac = lac;
    c.cid = cid;
    // The tower stands at half the town's size both ways; its position is divided by 60 below
    // because the lambdas give minutes, while the addresses keep the minutes.
    const demo::Point middle{demo::DemoTown::SIZE / 2, demo::DemoTown::SIZE / 2};
    c.tower.cellTowerId = std::to_string(cid);
    c.tower.mcc = std::to_string(mcc);
    c.tower.mnc = std::to_string(mnc);
    c.tower.lac = std::to_string(lac);
    c.tower.cid = std::to_string(cid);
    // The service answers degrees.
    c.tower.longitude = fixed(longitude(middle) / 60);
    c.tower.latitude = fixed(latitude(middle) / 60);
    // Made-up places at houses spread over the town: the name, the town, the street and number, the position.
    c.addresses = "1.0\nStatus=0\n\n\"NAME\",\"CITY\",\"STREET\",\"STREET_NR\",\"X\",\"Y\"\n";
    const char* const names[] = {"Rowing Club", "Music School", "Tool Library"};
    const std::vector<demo::House>& houses = town.houses();
    for (size_t i = 0; i < 3 && !houses.empty(); ++i) {
        // Takes the houses at a quarter, half and three quarters of the list: of 8 houses those at
        // 2, 4 and 6. The index stays below the size for a list that is not empty; with a single
        // house all three names share it.
        const demo::House& h = houses[(i + 1) * houses.size() / 4];
        const std::u16string& street = town.streets()[h.street].name;
        c.addresses += quoted(names[i]) + "," + quoted("Demo Town") + "," +
                       quoted(plat::toUtf8(street.data(), street.size())) + "," + quoted(std::to_string(h.number)) +
                       "," + quoted(fixed(longitude(h.at))) + "," + quoted(fixed(latitude(h.at))) + "\n";
    }
    return c;
}

// The peer's handler uses content and log, which are built before it because members are
// initialized in the order of their declaration.
DemoWebServer::DemoWebServer(Content content, std::function<void(const std::string&)> log)
    : content(std::move(content)), log(std::move(log)),
      peer([this](int fd) { serve(fd); }) {}

// Goes through the pairs between "&" from the left and answers the first one whose name matches
// exactly. "\x01" sets a missing value apart from an empty one: "/?a=&b=2" gives "" for a and
// "\x01" for c.
std::string DemoWebServer::queryValue(const std::string& target, const std::string& name) {
    const size_t query = target.find('?');
    if (query == std::string::npos)
        return "\x01";
    // The last pair ends at the target's size, which puts at one past it and ends the loop; an
    // empty pair, as in "a=1&&b=2", is passed over.
    for (size_t at = query + 1; at <= target.size();) {
        size_t next = target.find('&', at);
        if (next == std::string::npos)
            next = target.size();
        const size_t equals = target.find('=', at);
        // An "=" beyond next belongs to a later pair, so a name without a value does not match.
        // Comparing the lengths first keeps "act" from matching "action".
        if (equals < next && equals - at == name.size() && target.compare(at, equals - at, name) == 0) {
            std::string value;
            return querytext::decoded(target.substr(equals + 1, next - equals - 1), value) ? value : "\x01";
        }
        at = next + 1;
    }
    return "\x01";
}

std::string DemoWebServer::answer(const Content& content, const std::string& request, std::string& logged) {
    const size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    // The target lies between the first and the last space: "GET /?a=1 HTTP/1.0" gives "/?a=1".
    // With one space or none both searches agree and the target is empty, which ends in the 404
    // below.
    const size_t first = line.find(' '), last = line.rfind(' ');
    const std::string target = first == last ? std::string() : line.substr(first + 1, last - first - 1);
    if (line.compare(0, 5, "POST ") == 0 && target == TrackerService::PATH) {
        const TrackerService tracking(std::string("http://") + NAMESPACE_HOST + "/Quorrel_WS");
        // The check gets the whole request, head and body; a request with problems is refused
        // before its cell numbers are compared, and the first problem alone is logged.
        const TrackerService::Call call = tracking.check(request);
        if (!call.problems.empty()) {
            logged = "refused RetrieveCellTower: " + call.problems.front();
            return TrackerService::refusal();
        }
        // All four numbers have to agree, since a cell id by itself does not name a cell.
        const bool known =
            call.mcc == content.mcc && call.mnc == content.mnc && call.lac == content.lac && call.cid == content.cid;
        logged = known ? "RetrieveCellTower: the demo cell" : "RetrieveCellTower: a cell without a position";
        if (known)
            return tracking.answer(content.tower);
        // The service knows no position for the cell: both coordinates 0.
        TrackerService::Tower unknown;
        // The cell asked for is repeated in the answer, and only its tower id, source and position
        // are 0.
        unknown.cellTowerId = "0";
        unknown.mcc = std::to_string(call.mcc);
        unknown.mnc = std::to_string(call.mnc);
        unknown.lac = std::to_string(call.lac);
        unknown.cid = std::to_string(call.cid);
        unknown.source = "0";
        unknown.longitude = "0";
        unknown.latitude = "0";
        return tracking.answer(unknown);
    }
    if (line.compare(0, 4, "GET ") == 0 && target.compare(0, 2, "/?") == 0 &&
        queryValue(target, "action") == ACCOUNT_ACTION) {
        // The login identifies the phone: not logged.
        logged = std::string(ACCOUNT_ACTION) + ": " + std::to_string(content.addresses.size()) + " bytes";
        return plainAnswer("200 OK", "text/plain; charset=utf-8", content.addresses);
    }
    logged = "refused: no service at " + target;
    return plainAnswer("404 Not Found", "text/plain", "Not Found");
}

void DemoWebServer::serve(int fd) {
    // 5000 ms becomes 5 seconds and 0 microseconds. The limit keeps a client that stops reading
    // from holding a send forever.
    const timeval limit{SEND_TIMEOUT_MS / 1000, (SEND_TIMEOUT_MS % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string body;
    // Bytes that arrived behind the head are collected in body, so they have to be counted before
    // more is read.
    const std::string head = LoopbackPeer::readHeadBounded(fd, MAX_HEAD_BYTES, &body);
    // A head longer than the bound means that the bound was passed, so nothing in it is
    // interpreted.
    if (head.size() > MAX_HEAD_BYTES) {
        log("refused: request head over " + std::to_string(MAX_HEAD_BYTES) + " bytes");
        LoopbackPeer::writeAll(fd, plainAnswer("431 Request Header Fields Too Large", "text/plain", ""));
        return;
    }
    const long length = contentLength(head, MAX_BODY_BYTES);
    if (length < 0) {
        log("refused: no body length of at most " + std::to_string(MAX_BODY_BYTES) + " bytes");
        LoopbackPeer::writeAll(fd, plainAnswer("413 Payload Too Large", "text/plain", ""));
        return;
    }
    // Reads just the missing rest: with 300 announced and 120 already here, 180 more.
    if (body.size() < static_cast<size_t>(length))
        body += LoopbackPeer::readBytes(fd, static_cast<size_t>(length) - body.size());
    // Bytes beyond the announced length are dropped; a body that came short keeps its size and is
    // not padded with zeros.
    body.resize(std::min(body.size(), static_cast<size_t>(length)));
    std::string logged;
    const std::string bytes = answer(content, head + body, logged);
    log(logged);
    LoopbackPeer::writeAll(fd, bytes);
}
