// test-labels: threads
// ostrel-demo-tiles as a child process: its port file, tiles of the demo town read by the client's tile reader and
// image decoder, a refused request, its end.
#include <gtest/gtest.h>

#include <map>

#include "DemoTileFixture.h"
#include "ProgramProcess.h"
#include "mbase/InputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mtiles/30/TileAnswerReader.h"
#include "mtiles/30/TileAnswerSink.h"
#include "mtiles/30/TileRequest.h"
#include "support/LoopbackPeer.h"

namespace {

const char* const PROGRAM = "ostrel-demo-tiles";

// Keeps the bytes of the tiles the reader hands on, by "x_y"; counts the tiles without data.
class KeepingSink : public TileAnswerSink {
public:
    void tileLoaded(TileRequest*, Tile* tile) override {
        loaded[std::to_string(tile->getKey()->x) + "_" + std::to_string(tile->getKey()->y)] =
            std::string(reinterpret_cast<const char*>(tile->getData()), tile->getDataLength());
        delete tile;
    }
    void tileNotReady(TileRequest*, int, int, int, int) override {}
    void tileMissing(TileRequest*, int, int, int) override { ++missing; }
    void tileFailed(TileRequest*, int, int, int) override { ++missing; }

    std::map<std::string, std::string> loaded;
    int missing = 0;
};

class DemoTileServerProcessTest : public DemoTileFixture {
protected:
    // Asks the server at port for the request's tiles as the client does; answers the number of tiles loaded.
    int fetch(int port, TileRequest& request) {
        Exception* err = nullptr;
        String text = String(("http://127.0.0.1:" + std::to_string(port) + "/tiles?m=24&s=DEMO&l=0").c_str())
                          .append(request.query());
        MNET::URL url(text, err);
        HttpURLConnection* c = url.openConnection();
        c->setRequestMethod(String(u"GET"));
        c->connect(err);
        InputStream* body = err ? nullptr : c->getInputStream();
        TileAnswerReader reader;
        const int n = body ? reader.read(&request, *c, body, sink, nullptr) : -1;
        delete body;
        delete c;
        delete err;
        return n;
    }

    KeepingSink sink;
};

} // namespace

TEST_F(DemoTileServerProcessTest, ServesTilesOfTheTownAndEndsWhenItsParentIsGone) {
    ProgramProcess tiles(PROGRAM);
    const int port = tiles.port();
    ASSERT_GT(port, 0) << tiles.log();
    EXPECT_EQ(std::vector<std::string>({"0100007F"}), ProgramProcess::listenAddresses(port));
    const std::vector<std::string> sockets = ProgramProcess::listeningSockets(port);
    ASSERT_FALSE(sockets.empty());

    // A request line it cannot take is answered with an error; the server goes on.
    const std::string refused = LoopbackPeer::exchange(port, "GET /tiles?z=99 HTTP/1.0\r\n\r\n", false);
    EXPECT_EQ(0u, refused.find("HTTP/1.0 400 Bad Request"));

    // Mill Lake's tile, the tile of a crossing of two grid streets, and one far west of the town.
    const Place lake = placeOf(800, 3600, 16);
    const Place crossing = placeOf(1600, 1800, 16);
    TileRequest request(16, 0);
    request.addTile(lake.x, lake.y);
    request.addTile(crossing.x, crossing.y);
    request.addTile(lake.x - 40, lake.y);
    ASSERT_EQ(2, fetch(port, request)) << tiles.log();
    EXPECT_EQ(1, sink.missing);
    EXPECT_EQ(0xAAD3DF, pixelOf(sink.loaded[std::to_string(lake.x) + "_" + std::to_string(lake.y)], lake.px, lake.py));
    EXPECT_EQ(0xFFFFFF, pixelOf(sink.loaded[std::to_string(crossing.x) + "_" + std::to_string(crossing.y)],
                                crossing.px, crossing.py));

    ASSERT_EQ(0, ::kill(tiles.parent.pid, SIGKILL));
    ASSERT_TRUE(tiles.endsWithin5s()) << tiles.log();
    EXPECT_EQ(0, tiles.child->exitCode());
    EXPECT_FALSE(ProgramProcess::stillListening(port, sockets));
    EXPECT_TRUE(tiles.folder.read("port").empty());
    const std::string log = tiles.log();
    EXPECT_NE(std::string::npos, log.find("refused: no zoom of 0 to 28")) << log;
    EXPECT_NE(std::string::npos, log.find("GET /tiles zoom 16, 3 tiles")) << log;
}

TEST_F(DemoTileServerProcessTest, EndsOnInterruptAndTermination) {
    for (int signal : {SIGINT, SIGTERM}) {
        ProgramProcess tiles(PROGRAM);
        const int port = tiles.port();
        ASSERT_GT(port, 0) << tiles.log();
        const std::vector<std::string> sockets = ProgramProcess::listeningSockets(port);
        ASSERT_FALSE(sockets.empty());
        ::kill(tiles.child->pid, signal);
        ASSERT_TRUE(tiles.endsWithin5s()) << signal;
        EXPECT_EQ(0, tiles.child->exitCode()) << signal;
        EXPECT_FALSE(ProgramProcess::stillListening(port, sockets)) << signal;
    }
}
