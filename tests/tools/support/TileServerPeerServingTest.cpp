// test-labels: threads
// The tile server peer as a long-running server: strict request heads, refusals answered, nothing kept.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackPeer.h"
#include "support/TileServerPeer.h"
#include "support/Within.h"

namespace {

// The target goes into the request line unchanged, so a caller can also build a bad one:
// "tiles?z=2&t=0_0;" without its leading slash is the "no path" row below.
std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
}

// The peer reports each event through the log callback, which appends to the fixture's lines, and
// the tests search those lines. The callback captures this, so a peer must not outlive the
// fixture; each test keeps its peer as a local, which is gone before lock and lines are destroyed.
class TileServerPeerServingTest : public ::testing::Test {
protected:
    TileServerPeer::Serving serving() {
        TileServerPeer::Serving s;
        // Both bounds are small so that one row can pass them: 600 bytes of padding exceed 512,
        // and a fifth tile exceeds 4.
        s.maxHeadBytes = 512;
        s.maxTiles = 4;
        s.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> g(lock);
            lines.push_back(line);
        };
        return s;
    }
    // Lines are never removed, so a match may come from any request the test has made so far.
    bool loggedLine(const std::string& part) {
        std::lock_guard<std::mutex> g(lock);
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Guards lines, which the callback fills while the test reads.
    std::mutex lock;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(TileServerPeerServingTest, AnswersWholeRequestsOfTheGridAndKeepsNothing) {
    TileServerPeer peer(serving());
    // Zoom, column, row. The ten bytes come back as l10 in the tile's header; a tile without data
    // is still answered, with i0.
    peer.setData(2, 3, 1, "tile bytes");
    // The grid has 2^(z+2) columns and 2^(z+1) rows, counted from 0: at zoom 28 the last tile is
    // 2^30 - 1 = 1073741823 by 2^29 - 1 = 536870911.
    const struct {
        const char* name;
        std::string request;
        const char* header;
    } rows[] = {
        {"a plain request", get("/tiles?m=24&z=2&t=3_1;"), "X-tile0: x3y1z2i1o0l10p<>c<>"},
        {"line ends of LF alone, no final ';'", "GET /t?z=2&t=3_1 HTTP/1.1\n\n", "X-tile0: x3y1z2i1o0l10"},
        {"a fallback request", get("/tiles?z=2_0&t=3_1;0_0;"), "X-tile1: x0y0z2i0"},
        {"the grid's last tile of zoom 28", get("/tiles?z=28&t=1073741823_536870911;"),
         "X-tile0: x1073741823y536870911z28i0"},
        {"as many tiles as allowed", get("/tiles?z=2&t=0_0;1_0;2_0;3_0;"), "X-tile3: x3y0z2i0"},
    };
    for (const auto& row : rows) {
        const std::string got = LoopbackPeer::exchange(peer.port(), row.request, true);
        EXPECT_EQ(0u, got.find("HTTP/1.0 200 OK\r\n")) << row.name << ": " << got;
        EXPECT_NE(std::string::npos, got.find(row.header)) << row.name << ": " << got;
    }
    EXPECT_TRUE(peer.requests().empty());
    // The log line need not be there yet when the answer arrives, hence the wait.
    EXPECT_TRUE(within5s([&] { return loggedLine("GET /tiles zoom 28, 1 tiles"); }));
}

TEST_F(TileServerPeerServingTest, RefusesWhatItCannotTakeAndServesOn) {
    TileServerPeer peer(serving());
    // The grid rows sit just past the edge: zoom 2 has 16 columns and 8 rows, so column 16 and row
    // 8 are the first ones refused.
    const struct {
        const char* name;
        std::string request;
        int status;
        const char* logged;
    } rows[] = {
        {"a head over the bound", "GET /tiles?z=2&t=0_0; HTTP/1.0\r\nX-Pad: " + std::string(600, 'p') + "\r\n\r\n",
         431, "request head over 512 bytes"},
        {"a head cut short", "GET /tiles?z=2&t=0_0; HTTP/1.0\r\n", 400, "incomplete request head"},
        {"not a GET", "POST /tiles?z=2&t=0_0; HTTP/1.0\r\n\r\n", 400, "not a GET request line"},
        {"not HTTP", "GET /tiles?z=2&t=0_0; SPDY/3\r\n\r\n", 400, "not an HTTP/1 request"},
        {"no path", get("tiles?z=2&t=0_0;"), 400, "no path"},
        {"a zoom beyond the grid's", get("/tiles?z=29&t=0_0;"), 400, "no zoom of 0 to 28"},
        {"a signed zoom", get("/tiles?z=-1&t=0_0;"), 400, "no zoom of 0 to 28"},
        {"a lowest zoom above the zoom", get("/tiles?z=2_3&t=0_0;"), 400, "no zoom of 0 to 28"},
        {"a column beyond the grid", get("/tiles?z=2&t=16_0;"), 400, "a tile outside the grid of zoom 2"},
        {"a row beyond the grid", get("/tiles?z=2&t=0_8;"), 400, "a tile outside the grid of zoom 2"},
        {"a number past the int range", get("/tiles?z=28&t=99999999999_0;"), 400, "a tile outside the grid"},
        {"an entry without its row", get("/tiles?z=2&t=3;"), 400, "a tile outside the grid"},
        {"more tiles than allowed", get("/tiles?z=2&t=0_0;1_0;2_0;3_0;4_0;"), 400, "more than 4 tiles"},
        {"no tile", get("/tiles?z=2&t="), 400, "no tile asked"},
    };
    // One peer takes all rows in turn, so each answer also shows that the refusal before it left
    // the peer serving.
    for (const auto& row : rows) {
        const std::string got = LoopbackPeer::exchange(peer.port(), row.request, true);
        // Position 0 pins the status line to the start of the answer.
        EXPECT_EQ(0u, got.find("HTTP/1.0 " + std::to_string(row.status) + " ")) << row.name << ": " << got;
        EXPECT_TRUE(within5s([&] { return loggedLine("refused: " + std::string(row.logged)); })) << row.name;
    }
    // Tile 0_0 has no data here, yet a well-formed request for it gets 200.
    EXPECT_EQ(0u, LoopbackPeer::exchange(peer.port(), get("/tiles?z=2&t=0_0;"), true).find("HTTP/1.0 200 OK"));
}
