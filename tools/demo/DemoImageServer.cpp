// The demo's satellite image server.
#include "demo/DemoImageServer.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "support/QueryText.h"

namespace {

// An answer that a client may take at most this long to read.
constexpr int SEND_TIMEOUT_MS = 5000;

// A decimal number as the client writes it: a sign, digits, a point and digits, an exponent; finite.
bool number(const std::string& text, double& out) {
    // An empty text has to be caught here: strtod would read nothing from it, and the end test
    // below would still pass, so a missing "x0" would count as 0.
    if (text.empty() || text.size() > 40)
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The end test refuses anything left over, such as "12abc"; isfinite refuses "nan", "inf" and
    // overflow such as "1e999".
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// Whole decimal digits within 1..high.
bool count(const std::string& text, int high, int& out) {
    // With digits only, at most nine of them, the value stays below 1000000000, so neither strtol
    // nor the cast to int can overflow.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Refusals pass an empty type and body, which leaves out Content-Type and sends a length of 0.
std::string answer(int status, const std::string& type, const std::string& body) {
    const char* reason = status == 200   ? "OK"
                         : status == 431 ? "Request Header Fields Too Large"
                         : status == 500 ? "Internal Server Error"
                                         : "Bad Request";
    std::string head = "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\n";
    if (!type.empty())
        head += "Content-Type: " + type + "\r\n";
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

int DemoImageServer::readAsk(const std::string& head, Ask& out, std::string& error) {
    const size_t lineEnd = head.find('\n');
    std::string line = head.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t first = line.find(' '), last = line.rfind(' ');
    // After the last space exactly eight characters must follow, as in "GET /?a HTTP/1.0" with
    // that space at 7 and a size of 16. The size test comes before the reads at last + 1 and last
    // + 8, which rely on it.
    if (line.compare(0, 4, "GET ") != 0 || first == last || line.size() != last + 9 ||
        line.compare(last + 1, 7, "HTTP/1.") != 0 || line[last + 8] < '0' || line[last + 8] > '9') {
        error = "not a GET request line";
        return 400;
    }
    const std::string target = line.substr(first + 1, last - first - 1);
    const size_t query = target.find('?');
    if (query == std::string::npos) {
        error = "no query";
        return 400;
    }
    std::map<std::string, std::string> values;
    // When no '&' is left, next becomes the target's size and at ends one past it, which stops the
    // loop.
    for (size_t at = query + 1; at <= target.size();) {
        size_t next = target.find('&', at);
        if (next == std::string::npos)
            next = target.size();
        const std::string pair = target.substr(at, next - at);
        const size_t equals = pair.find('=');
        std::string value;
        // Only values are decoded; names are compared as sent. A pair without '=' is skipped, and
        // of a repeated name the last value counts.
        if (equals != std::string::npos && !querytext::decoded(pair.substr(equals + 1), value)) {
            error = "a broken escape";
            return 400;
        }
        if (equals != std::string::npos)
            values[pair.substr(0, equals)] = value;
        at = next + 1;
    }
    const std::pair<const char*, const char*> fixed[] = {
        {"cgi", "VemtrixGeoService"}, {"eventID", "renderMapImage"}, {"mime", "image/gif"}};
    for (const auto& [key, wanted] : fixed) {
        // Looking up an absent name yields an empty string, so a missing parameter fails like a
        // wrong one.
        if (values[key] != wanted) {
            error = std::string("not ") + key + "=" + wanted;
            return 400;
        }
    }
    // Filled locally so that out stays untouched when a later check fails.
    Ask ask;
    if (!number(values["x0"], ask.x0) || !number(values["y0"], ask.y0)) {
        error = "no position";
        return 400;
    }
    if (!count(values["clw_min0"], MAX_METRES, ask.metres) || !count(values["iw"], MAX_SIDE, ask.width) ||
        !count(values["ih"], MAX_SIDE, ask.height)) {
        error = "no size";
        return 400;
    }
    out = ask;
    return 0;
}

// peer is initialised last, so that serve finds the renderer, placement and log ready when the
// first connection comes.
DemoImageServer::DemoImageServer(const DemoTileRenderer& renderer, const DemoTileRenderer::Placement& placement,
                                 std::function<void(const std::string&)> log)
    : renderer(renderer), placement(placement), log(std::move(log)), peer([this](int fd) { serve(fd); }) {}

std::string DemoImageServer::picture(const Ask& ask) const {
    // A raster unit is a metre on the ground: the window's metres in arc minutes as the placement converts them.
    const double halfHeight = ask.metres * placement.scaleY / 2;
    // The width follows the picture's shape: 1000 m at 640 x 480 shows about 1333 m across. The
    // cast comes first because 20000000 * 2048 would overflow an int; height is at least 1 after
    // readAsk.
    const double halfWidth = static_cast<double>(ask.metres) * ask.width / ask.height * placement.scaleX / 2;
    return renderer.renderWindow(ask.x0 - halfWidth, ask.y0 - halfHeight, ask.x0 + halfWidth, ask.y0 + halfHeight,
                                 ask.width, ask.height, DemoTileRenderer::AERIAL_COLOURS);
}

void DemoImageServer::serve(int fd) {
    const timeval limit{SEND_TIMEOUT_MS / 1000, (SEND_TIMEOUT_MS % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const std::string head = LoopbackPeer::readHeadBounded(fd, MAX_HEAD_BYTES);
    // A head of exactly MAX_HEAD_BYTES is still accepted; only a longer result means the bound was
    // passed.
    if (head.size() > MAX_HEAD_BYTES) {
        log("refused: request head over " + std::to_string(MAX_HEAD_BYTES) + " bytes");
        LoopbackPeer::writeAll(fd, answer(431, "", ""));
        return;
    }
    Ask ask;
    std::string error;
    if (readAsk(head, ask, error) != 0) {
        log("refused: " + error);
        LoopbackPeer::writeAll(fd, answer(400, "", ""));
        return;
    }
    log("renderMapImage " + std::to_string(ask.width) + " x " + std::to_string(ask.height) + ", " +
        std::to_string(ask.metres) + " m high");
    const std::string gif = picture(ask);
    // The renderer reports failure as an empty string, so no empty GIF goes out with status 200.
    if (gif.empty()) {
        LoopbackPeer::writeAll(fd, answer(500, "", ""));
        return;
    }
    LoopbackPeer::writeAll(fd, answer(200, "image/gif", gif));
}
