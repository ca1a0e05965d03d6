// The demo's satellite image server: which requests it takes, and the picture of the asked window it answers with.
#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "DemoTileFixture.h"
#include "demo/DemoImageServer.h"
#include "support/LoopbackPeer.h"

namespace {

// Compared for equality with what getPixel returns, so the tests fail on any other shade.
constexpr int AERIAL_WATER = 0x23414F;
constexpr int AERIAL_LAND = 0x6B7148;

class DemoImageServerTest : public DemoTileFixture {
protected:
    // The request line of a picture centred on the raster point, metres high, width x height pixels.
    std::string askFor(int rasterX, int rasterY, int metres, int width, int height) const {
        // Raster rows count downwards while y0 grows upwards, hence rasterHeight - rasterY: the
        // bottom row, rasterY == rasterHeight, lands on originY. Sixteen digits are needed because
        // a stream's default six would turn 1234567.25 into 1.23457e+06 and move the window. The
        // sid is a marker that the log check looks for later.
        std::ostringstream line;
        line << std::setprecision(16) << "GET /satimage?service=aerial&x0="
             << service.originX + rasterX * service.scaleX << "&y0="
             << service.originY + (service.rasterHeight - rasterY) * service.scaleY << "&clw_min0=" << metres
             << "&mid=m&sid=secret&cgi=VemtrixGeoService&eventID=renderMapImage&iw=" << width << "&ih=" << height
             << "&mime=image/gif HTTP/1.0\r\n\r\n";
        return line.str();
    }
    // The colour of the answer's picture at (x, y), -1 when it is not a GIF of width x height.
    static int pixelOfAnswer(const std::string& answer, int width, int height, int x, int y) {
        // The picture starts four bytes further on, past the blank line that ends the HTTP head.
        const size_t body = answer.find("\r\n\r\n");
        if (body == std::string::npos)
            return -1;
        Exception* error = nullptr;
        std::unique_ptr<Image> image(Image::createImage(reinterpret_cast<const uint8_t*>(answer.data()) + body + 4,
                                                        static_cast<int>(answer.size() - body - 4), 24, error));
        // Deleting a null error does nothing, so success and failure share this path; the image
        // belongs to the unique_ptr.
        delete error;
        if (!image || image->getWidth() != width || image->getHeight() != height)
            return -1;
        return image->getPixel(x, y);
    }
};

} // namespace

TEST(DemoImageServerAsk, TakesOnlyWholePictureRequests) {
    // 600.5 and 3000.25 are exact in binary, and %2F must be decoded before the type can match
    // image/gif.
    const std::string good = "x0=600.5&y0=3000.25&clw_min0=500&cgi=VemtrixGeoService&eventID=renderMapImage"
                             "&iw=240&ih=320&mime=image%2Fgif";
    // Status 0 means the request is taken. Most refusal rows append a second value to the good
    // query, such as iw=2049 after iw=240, so they pass only if the repeated parameter is looked
    // at and not just the first. In the second row %26 is an ampersand inside sid's value and must
    // not split it into another parameter.
    const struct {
        const char* row;
        std::string head;
        int status;
    } rows[] = {
        {"the client's request", "GET /sat?" + good + " HTTP/1.0\r\n\r\n", 0},
        {"unknown parameters passed by", "GET /sat?a=1&" + good + "&sid=x%26y HTTP/1.1\r\n\r\n", 0},
        {"not a GET", "POST /sat?" + good + " HTTP/1.0\r\n\r\n", 400},
        {"no version", "GET /sat?" + good + "\r\n\r\n", 400},
        {"no query", "GET /sat HTTP/1.0\r\n\r\n", 400},
        {"another call", "GET /sat?" + good + "&eventID=renderMap HTTP/1.0\r\n\r\n", 400},
        {"another type", "GET /sat?" + good + "&mime=image/png HTTP/1.0\r\n\r\n", 400},
        {"a broken escape", "GET /sat?" + good + "&mid=%G1 HTTP/1.0\r\n\r\n", 400},
        {"no position", "GET /sat?" + good + "&x0= HTTP/1.0\r\n\r\n", 400},
        {"a position not finite", "GET /sat?" + good + "&y0=inf HTTP/1.0\r\n\r\n", 400},
        {"no height", "GET /sat?" + good + "&clw_min0=0 HTTP/1.0\r\n\r\n", 400},
        {"a picture too wide", "GET /sat?" + good + "&iw=2049 HTTP/1.0\r\n\r\n", 400},
        {"a negative side", "GET /sat?" + good + "&ih=-3 HTTP/1.0\r\n\r\n", 400},
    };
    for (const auto& r : rows) {
        // Fresh for each row, so no value or reason left by an earlier row can satisfy the checks.
        DemoImageServer::Ask ask;
        std::string error;
        EXPECT_EQ(r.status, DemoImageServer::readAsk(r.head, ask, error)) << r.row;
        if (r.status != 0) {
            // A refusal must also give its reason; the fields of ask are not examined then.
            EXPECT_FALSE(error.empty()) << r.row;
            continue;
        }
        EXPECT_DOUBLE_EQ(600.5, ask.x0) << r.row;
        EXPECT_DOUBLE_EQ(3000.25, ask.y0) << r.row;
        EXPECT_EQ(500, ask.metres) << r.row;
        EXPECT_EQ(240, ask.width) << r.row;
        EXPECT_EQ(320, ask.height) << r.row;
    }
}

// Over loopback: the asked window in aerial colours at the asked size, the lake's water under its centre; a request
// it does not take answers 400; its log names the size, never the identifiers.
TEST_F(DemoImageServerTest, AnswersTheAskedWindowAsAGif) {
    const DemoTileRenderer renderer(town, placement());
    // Declared before the server, because its logging callback refers to both and locals are
    // destroyed in reverse order: the server goes first.
    std::mutex lock;
    std::vector<std::string> lines;
    DemoImageServer server(renderer, placement(), [&](const std::string& line) {
        std::lock_guard<std::mutex> held(lock);
        lines.push_back(line);
    });
    // The point asked for is the centre of the picture, so raster (800, 3600) is expected at pixel
    // (120, 160) of 240 x 320.
    const std::string lake = LoopbackPeer::exchange(server.port(), askFor(800, 3600, 200, 240, 320), false);
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    ASSERT_EQ(0u, lake.rfind("HTTP/1.0 200 OK\r\n", 0)) << lake.substr(0, 80);
    EXPECT_NE(std::string::npos, lake.find("Content-Type: image/gif\r\n"));
    EXPECT_EQ(AERIAL_WATER, pixelOfAnswer(lake, 240, 320, 120, 160));
    // 20 m over 60 rows is a third of a metre a pixel, against 0.625 m in the lake picture, so the
    // size and the scale both differ from the first request.
    const std::string block = LoopbackPeer::exchange(server.port(), askFor(1900, 1850, 20, 100, 60), false);
    EXPECT_EQ(AERIAL_LAND, pixelOfAnswer(block, 100, 60, 50, 30)) << "a block between streets";

    const std::string refused = LoopbackPeer::exchange(server.port(), "GET /satimage HTTP/1.0\r\n\r\n", false);
    EXPECT_EQ(0u, refused.rfind("HTTP/1.0 400 ", 0)) << refused;
    // Taken only after the last exchange: held during one, it would block the callback that logs
    // the request.
    std::lock_guard<std::mutex> held(lock);
    // One line for each of the three exchanges, in the order they were made, so lines[2] belongs
    // to the request without a query.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("renderMapImage 240 x 320, 200 m high", lines[0]);
    EXPECT_EQ("refused: no query", lines[2]);
    for (const std::string& line : lines)
        EXPECT_EQ(std::string::npos, line.find("secret")) << line;
}
