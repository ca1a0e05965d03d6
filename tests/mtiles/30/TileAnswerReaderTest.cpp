// Multi-tile answers read from the loopback tile server: the header variants, the body in order, and the tiles
// that count as no tile (bad lengths, wrong offsets, cut bytes) or are dropped (not asked for).
#include <map>
#include <string>
#include <vector>

#include "TileRuntime.h"
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mtiles/30/TileAnswerReader.h"
#include "mtiles/30/TileAnswerSink.h"
#include "mtiles/30/TileRequest.h"
#include "platform/text/Utf8.h"
#include "support/TileServerPeer.h"

namespace {

// The zoom comes first although it is the last argument: keyOf(12, 7, 5) gives "5_12_7". The order
// has to match the tile's own keyText(), because loaded tiles are filed under that text and the
// other answers under this one.
std::string keyOf(int x, int y, int z) {
    return std::to_string(z) + "_" + std::to_string(x) + "_" + std::to_string(y);
}

// Records what the reader hands on, as "z_x_y" keys.
class RecordingSink : public TileAnswerSink {
public:
    // The sink owns the tile it is handed, so the bytes and the credit are copied out before the
    // delete. A tile without a credit is recorded as "(none)", which keeps it apart from one with
    // an empty credit.
    void tileLoaded(TileRequest*, Tile* tile) override {
        std::string key = plat::toUtf8(tile->keyText().c_str());
        loaded[key] = std::string(reinterpret_cast<const char*>(tile->getData()), tile->getDataLength());
        credits[key] = tile->getCredit() ? plat::toUtf8(tile->getCredit()->c_str()) : "(none)";
        delete tile;
    }
    // The delay goes into the entry itself, so one comparison checks both the tile and its wait,
    // as in "5_13_7 d3000".
    void tileNotReady(TileRequest*, int x, int y, int z, int delayMs) override {
        notReady.push_back(keyOf(x, y, z) + " d" + std::to_string(delayMs));
    }
    void tileMissing(TileRequest*, int x, int y, int z) override { missing.push_back(keyOf(x, y, z)); }
    void tileFailed(TileRequest*, int x, int y, int z) override { failed.push_back(keyOf(x, y, z)); }

    // Reading an absent key with [] inserts an empty entry, so the tests check for absence with
    // count() or size(). The maps also hide a second delivery of the same key, while the vectors
    // keep the order of arrival and repeats.
    std::map<std::string, std::string> loaded;
    std::map<std::string, std::string> credits;
    std::vector<std::string> notReady;
    std::vector<std::string> missing;
    std::vector<std::string> failed;
};

} // namespace

class TileAnswerReaderTest : public TileRuntimeTest {
protected:
    // Sends request to the peer at path and reads the answer into sink.
    int exchange(TileRequest& request, const std::string& path = "/tiles", int maxBytes = 1 << 20) {
        // One error pointer serves both the URL and the connect. The expectations on it don't stop
        // the run, so it is deleted afterwards; on success that deletes null, which does nothing.
        Exception* err = nullptr;
        String text = String(peer.baseUrl(path).c_str()).append(request.query());
        MNET::URL url(text, err);
        EXPECT_EQ(err, nullptr);
        HttpURLConnection* c = url.openConnection();
        c->setRequestMethod(String(u"GET"));
        c->connect(err);
        EXPECT_EQ(err, nullptr);
        delete err;
        InputStream* body = c->getInputStream();
        TileAnswerReader reader(maxBytes);
        // The result is the number of tiles loaded, not of tiles answered. -1 stands for a
        // connection that gave no body stream, so it can't be mistaken for an answer with 0 tiles.
        int n = body ? reader.read(&request, *c, body, sink, nullptr) : -1;
        delete body;
        delete c;
        return n;
    }

    // Builds a whole HTTP answer by hand, for headers that contradict the body. A negative
    // contentLength means the real size of the body, so "abc" is announced as 3; any other value
    // is sent as given.
    static std::string raw(const std::vector<std::string>& headers, const std::string& body, long contentLength = -1) {
        std::string r = "HTTP/1.0 200 OK\r\n";
        for (const std::string& h : headers)
            r += h + "\r\n";
        r += "Content-Length: " + std::to_string(contentLength < 0 ? static_cast<long>(body.size()) : contentLength);
        return r + "\r\n\r\n" + body;
    }

    // Both are new for each test but live through a whole test, so a test that loops over rows has
    // to reset the sink itself.
    TileServerPeer peer;
    RecordingSink sink;
};

// Four tiles are asked for and four answers come back, but just the two with data count in the
// result. The tile that isn't ready takes up no bytes in the body, so the blue one starts right
// where the red one ends.
TEST_F(TileAnswerReaderTest, ReadsDataNotReadyAndNoTileInOrder) {
    std::string red = TileServerPeer::fixture("red.jpg");
    std::string blue = TileServerPeer::fixture("blue.gif");
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    peer.setData(5, 12, 7, red, "Sample Maps");
    peer.setNotReady(5, 13, 7, 3000);
    peer.setData(5, 14, 7, blue);
    TileRequest r(5, 0);
    r.addTile(12, 7);
    r.addTile(13, 7);
    r.addTile(14, 7);
    r.addTile(15, 7);
    EXPECT_EQ(exchange(r), 2);
    EXPECT_EQ(sink.loaded["5_12_7"], red);
    EXPECT_EQ(sink.loaded["5_14_7"], blue) << "its offset is the first tile's length";
    EXPECT_EQ(sink.credits["5_12_7"], "Sample Maps");
    EXPECT_EQ(sink.notReady, std::vector<std::string>({"5_13_7 d3000"}));
    EXPECT_EQ(sink.missing, std::vector<std::string>({"5_15_7"}));
    ASSERT_EQ(peer.requests().size(), 1u);
    // All four entries travel in one request, written as x_y with a semicolon after each, the last
    // included.
    EXPECT_EQ(peer.requests()[0].target, "/tiles?m=24&s=PELOXDEV&l=0&z=5&t=12_7;13_7;14_7;15_7;");
}

TEST_F(TileAnswerReaderTest, HeaderVariants) {
    struct Row {
        const char* name;
        TileServerPeer::HeaderStyle style;
        size_t loaded;
        bool noTileLogged;
    } rows[] = {
        {"lower-case names", TileServerPeer::HeaderStyle::LowerCase, 2, false},
        {"duplicates: the later counts", TileServerPeer::HeaderStyle::Duplicate, 2, false},
        {"a gap after the first ends the walk", TileServerPeer::HeaderStyle::Gap, 1, false},
        {"no first header", TileServerPeer::HeaderStyle::NoTileZero, 0, true},
    };
    for (const Row& row : rows) {
        // Without a new sink the tiles of the row before would still be counted.
        sink = RecordingSink();
        peer.setHeaderStyle(row.style);
        peer.setData(3, 1, 1, TileServerPeer::fixture("green.jpg"));
        peer.setData(3, 2, 1, TileServerPeer::fixture("yellow.gif"));
        TileRequest r(3, 0);
        r.addTile(1, 1);
        r.addTile(2, 1);
        // The log grows over all the rows, so only the difference from this count belongs to the
        // current row.
        size_t before = countOf(logText(), "No tile loaded");
        exchange(r);
        EXPECT_EQ(sink.loaded.size(), row.loaded) << row.name;
        EXPECT_TRUE(sink.missing.empty()) << row.name << ": the bogus duplicate must not count";
        EXPECT_EQ(countOf(logText(), "No tile loaded") - before, row.noTileLogged ? 1u : 0u) << row.name;
    }
}

// The cap passed to the reader is 1000. Lengths 0, -5, 2000 (above the cap) and 500 (with 3 bytes
// announced) are refused as tile lengths, which makes the four log lines. 99999999999 doesn't fit
// an int, so the header itself is refused, which makes the one other line.
TEST_F(TileAnswerReaderTest, BadLengthsCountAsNoTileWithoutAllocation) {
    struct Row {
        const char* name;
        std::string header;
        std::string body;
        long contentLength;
    } rows[] = {
        {"length 0", "X-tile0: x1y1z4i1o0l0", "", -1},
        {"negative length", "X-tile0: x1y1z4i1o0l-5", "abc", -1},
        {"above the cap", "X-tile0: x1y1z4i1o0l2000", std::string(2000, 'a'), -1},
        {"beyond the Content-Length", "X-tile0: x1y1z4i1o0l500", "abc", -1},
        {"too large for an int", "X-tile0: x1y1z4i1o0l99999999999", "abc", -1},
    };
    for (const Row& row : rows) {
        sink = RecordingSink();
        peer.setRawAnswer("/raw", raw({row.header}, row.body, row.contentLength));
        TileRequest r(4, 0);
        r.addTile(1, 1);
        EXPECT_EQ(exchange(r, "/raw", 1000), 0) << row.name;
        EXPECT_TRUE(sink.loaded.empty()) << row.name;
    }
    EXPECT_EQ(countOf(logText(), "Tile length out of range: 4_1_1"), 4u);
    EXPECT_EQ(countOf(logText(), "Tile header out of range: "), 1u);
}

// The second header gives offset 2000, so it is accepted only if the reader has moved past all
// 2000 bytes of the refused tile. Stopping at the cap of 1000 would put the two out of step and
// lose "BBB" as well.
TEST_F(TileAnswerReaderTest, ATileAboveTheCapIsSteppedOverAndTheTilesAfterItStayInStep) {
    const std::string big(2000, 'a');
    peer.setRawAnswer("/raw", raw({"X-tile0: x1y1z4i1o0l2000", "X-tile1: x2y1z4i1o2000l3"}, big + "BBB"));
    TileRequest r(4, 0);
    r.addTile(1, 1);
    r.addTile(2, 1);
    EXPECT_EQ(exchange(r, "/raw", 1000), 1);
    EXPECT_EQ(sink.loaded.count("4_1_1"), 0u);
    EXPECT_EQ(sink.loaded["4_2_1"], "BBB");
    EXPECT_TRUE(sink.missing.empty()) << "a failed answer is no answer that the server has none";
    EXPECT_EQ(sink.failed, std::vector<std::string>({"4_1_1"}));
}

// After "AAA" the position is 3, so the claim of 5 is refused. The position still moves on by that
// tile's length, 3 + 2 = 5, which is what the third header says, and "CCCC" is read from there.
TEST_F(TileAnswerReaderTest, AWrongOffsetRejectsThatTileAndReadingGoesOnInOrder) {
    // The second header claims offset 5 where its bytes start at 3; the third is in order again.
    peer.setRawAnswer("/raw", raw({"X-tile0: x1y1z4i1o0l3", "X-tile1: x2y1z4i1o5l2", "X-tile2: x3y1z4i1o5l4"},
                                  "AAABBCCCC"));
    TileRequest r(4, 0);
    r.addTile(1, 1);
    r.addTile(2, 1);
    r.addTile(3, 1);
    EXPECT_EQ(exchange(r, "/raw"), 2);
    EXPECT_EQ(sink.loaded["4_1_1"], "AAA");
    EXPECT_EQ(sink.loaded.count("4_2_1"), 0u);
    EXPECT_EQ(sink.loaded["4_3_1"], "CCCC");
    EXPECT_TRUE(sink.missing.empty()) << "a failed answer is no answer that the server has none";
    EXPECT_EQ(sink.failed, std::vector<std::string>({"4_2_1"}));
    EXPECT_EQ(countOf(logText(), "Tile offset out of order: 4_2_1"), 1u);
}

// The body ends after the 10 bytes of the first tile and half of the second. The first is complete
// and must be delivered even though the answer as a whole breaks off.
TEST_F(TileAnswerReaderTest, ACutTileIsAFailedTile) {
    std::string red = TileServerPeer::fixture("red.jpg");
    peer.setData(5, 1, 1, "0123456789");
    peer.setData(5, 2, 1, red);
    peer.setCutBody("/tiles", 10 + static_cast<int>(red.size()) / 2);
    TileRequest r(5, 0);
    r.addTile(1, 1);
    r.addTile(2, 1);
    EXPECT_EQ(exchange(r), 1);
    EXPECT_EQ(sink.loaded["5_1_1"], "0123456789");
    EXPECT_EQ(sink.loaded.count("5_2_1"), 0u) << "half a tile must never reach a cache";
    EXPECT_TRUE(sink.missing.empty()) << "a failed answer is no answer that the server has none";
    EXPECT_EQ(sink.failed, std::vector<std::string>({"5_2_1"}));
    EXPECT_EQ(countOf(logText(), "Tile cut short: 5_2_1"), 1u);
}

// Dropped tiles with data still use up their bytes: "AA" and "BB" move the position to 4, where
// the wanted "CC" starts. The i0 and i2 entries have no bytes, and being unasked they must reach
// neither missing nor notReady. The x of 11 guards against comparing keys as text, since "11_2"
// ends in "1_2".
TEST_F(TileAnswerReaderTest, TilesNotAskedForAreDropped) {
    // The request asked for (1, 2) at zoom 6 only: another entry, another zoom and a parent are not taken.
    peer.setRawAnswer("/raw", raw({"X-tile0: x11y2z6i1o0l2", "X-tile1: x1y2z5i1o2l2", "X-tile2: x0y1z5i0",
                                   "X-tile3: x1y2z6i1o4l2", "X-tile4: x9y9z6i2d100"},
                                  "AABBCC"));
    TileRequest r(6, 0);
    r.addTile(1, 2);
    EXPECT_EQ(exchange(r, "/raw"), 1);
    EXPECT_EQ(sink.loaded.size(), 1u);
    EXPECT_EQ(sink.loaded["6_1_2"], "CC") << "the body is read in order past the dropped tiles";
    EXPECT_TRUE(sink.missing.empty());
    EXPECT_TRUE(sink.notReady.empty());
    EXPECT_EQ(countOf(logText(), "Tile not asked for: "), 4u);
}

// Each zoom step up halves x and y, rounding down: (6, 3) at zoom 4 gives (3, 1) at 3, (1, 0) at 2
// and (0, 0) at 1. The request reaches down to zoom 2, so the last one is dropped although it is a
// true parent.
TEST_F(TileAnswerReaderTest, AFallbackRequestTakesTheParentsOfItsEntries) {
    peer.setRawAnswer("/raw", raw({"X-tile0: x3y1z3i1o0l2", "X-tile1: x1y0z2i1o2l2", "X-tile2: x0y0z1i1o4l2"},
                                  "AABBCC"));
    // The request comes back on the heap and belongs to the caller, hence the delete at the end.
    TileRequest* r = TileRequest::fallback(4, 2, 0);
    r->addTile(6, 3);
    EXPECT_EQ(exchange(*r, "/raw"), 2);
    EXPECT_EQ(sink.loaded["3_3_1"], "AA");
    EXPECT_EQ(sink.loaded["2_1_0"], "BB");
    EXPECT_EQ(sink.loaded.count("1_0_0"), 0u) << "below the request's lowest zoom";
    delete r;
}

// The entries are all i0, the answer for no tile, so the missing list shows which headers were
// taken. (2, 1) is asked for and would turn up there if "X-tile01" or "X-tile2x" were read as a
// number. (3, 1) turns up because its header is the later of the two that differ only in case.
TEST_F(TileAnswerReaderTest, HeaderNumbersAreWholeDecimalNames) {
    // "X-tile01" is not "X-tile1", and "X-TILE1" is; the later of two equal names counts.
    peer.setRawAnswer("/raw", raw({"X-tile0: x1y1z4i0", "X-tile01: x2y1z4i0", "X-TILE1: x9y9z4i0", "x-tile1: x3y1z4i0",
                                   "X-tile2x: x2y1z4i0"},
                                  ""));
    TileRequest r(4, 0);
    r.addTile(1, 1);
    r.addTile(2, 1);
    r.addTile(3, 1);
    exchange(r, "/raw");
    EXPECT_EQ(sink.missing, std::vector<std::string>({"4_1_1", "4_3_1"}));
}
