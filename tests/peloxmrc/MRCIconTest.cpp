// Icons of the map rendering component: symbols from strips of ten with hot-spot resources, the fallback icon,
// scaling with a minimum size and the cache, logos cut to their left square and fetched only from web URLs, the
// high-resolution prefixes and the line-width factor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mawt/Image.h"
#include "mapplication/MApplication.h"
#include "mnet/URLInputStreamDictionary.h"
#include "mutil/MImageLib.h"
#include "peloxmrc/IconStyle.h"
#include "support/HttpPeer.h"
#include "MRCPanelFixture.h"

namespace {

// Channels within the step of a 16-bit screen.
bool sameColour(uint32_t expected, uint32_t actual)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF)) > 8)
            return false;
    }
    return true;
}

class MRCIconTest : public MRCPanelFixture {
protected:
    // Loads until the resource has arrived (the first calls find it still loading); the last answer.
    bool load(IconStyle& icon, int symbol, const std::u16string& logo = u"", double scale = 1.0, int minSize = 5)
    {
        bool loaded = false;
        within5s([&] {
            loaded = mrc()->loadIcon(&icon, nullptr, nullptr, symbol, String(logo.c_str()), scale, 255, minSize);
            return loaded;
        });
        return loaded;
    }
    // Loads a symbol whose strip does not exist: once to ask for it, again once the loader has given up.
    bool loadMissing(IconStyle& icon, int symbol)
    {
        mrc()->loadIcon(&icon, nullptr, nullptr, symbol, String(), 1.0, 255, 5);
        EXPECT_TRUE(within5s([&] { return logText().find("error loading image") != std::string::npos; }));
        return mrc()->loadIcon(&icon, nullptr, nullptr, symbol, String(), 1.0, 255, 5);
    }
    static std::u16string decimal(int n)
    {
        const std::string text = std::to_string(n);
        return std::u16string(text.begin(), text.end());
    }
    uint32_t colourOf(Image* image, int x, int y) { return static_cast<uint32_t>(image->getPixel(x, y)) & 0xFFFFFF; }
};

TEST_F(MRCIconTest, ASymbolIsItsStripsCellWithItsHotSpot)
{
    openMrcPanel();
    writeStrip(3);
    writeStrip(0);
    writeHotSpots(3, "0,0,1,1,2,2,3,3,4,4,5,5,6,6,11,5,8,8,9,9");
    IconStyle icon;
    ASSERT_TRUE(load(icon, 37));
    ASSERT_NE(nullptr, icon.image);
    EXPECT_EQ(37 % 10, icon.symbolId % 10);
    EXPECT_EQ(paintertest::SYMBOL_CELL, icon.image->getWidth());
    EXPECT_EQ(paintertest::SYMBOL_CELL, icon.image->getHeight());
    EXPECT_TRUE(sameColour(paintertest::symbolColour(3, 7), colourOf(icon.image, 0, 0)));
    EXPECT_EQ(11, icon.anchor.x);
    EXPECT_EQ(5, icon.anchor.y);
    // The strip's other hot spots were read with it.
    ASSERT_TRUE(load(icon, 30));
    EXPECT_EQ(0, icon.anchor.x);
    // An empty logo with symbol 0: strip 0, its first cell; no hot-spot resource leaves the hot spot at 0, 0.
    ASSERT_TRUE(load(icon, 0));
    EXPECT_TRUE(sameColour(paintertest::symbolColour(0, 0), colourOf(icon.image, 0, 0)));
    EXPECT_EQ(0, icon.anchor.y);
}

// A hot-spot list longer than its strip's ten symbols does not speak for the next strip's symbols.
TEST_F(MRCIconTest, HotSpotsStayWithTheirStrip)
{
    openMrcPanel();
    writeStrip(3);
    writeStrip(4);
    std::string twenty;
    for (int i = 0; i < 20; i++)
        twenty += std::string(i ? "," : "") + "1,1";
    writeHotSpots(3, twenty);
    writeHotSpots(4, "9,9,9,9,9,9");
    IconStyle icon;
    ASSERT_TRUE(load(icon, 37));
    EXPECT_EQ(1, icon.anchor.x);
    ASSERT_TRUE(load(icon, 41));
    EXPECT_EQ(9, icon.anchor.x);
}

// The target width: the scaled size, raised to the minimum size (never beyond the cell's own 16 pixels).
struct SizeRow {
    const char* name;
    double scale;
    int minSize;
    int side;
};

class MRCIconSizeTest : public MRCIconTest, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(MRCIconSizeTest, Row)
{
    openMrcPanel();
    writeStrip(1);
    writeHotSpots(1, "8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8");
    IconStyle icon;
    ASSERT_TRUE(load(icon, 12, u"", GetParam().scale, GetParam().minSize));
    ASSERT_NE(nullptr, icon.image);
    EXPECT_EQ(GetParam().side, icon.image->getWidth());
    EXPECT_EQ(GetParam().side, icon.image->getHeight());
    EXPECT_EQ(8 * GetParam().side / 16, icon.anchor.x);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MRCIconSizeTest,
                         ::testing::Values(SizeRow{"FullSize", 1.0, 5, 16}, SizeRow{"Half", 0.5, 5, 8},
                                           SizeRow{"RaisedToTheMinimum", 0.1, 5, 5},
                                           SizeRow{"BelowOnePixelTakesTheMinimum", 0.01, 5, 5},
                                           SizeRow{"NeverBeyondTheCell", 2.0, 5, 16},
                                           SizeRow{"MinimumAboveTheCellStopsAtTheCell", 0.5, 40, 16}),
                         [](const ::testing::TestParamInfo<SizeRow>& info) { return info.param.name; });

// The same symbol at the same scale is scaled once; the hot spot follows the image also when it was raised to the
// minimum size.
TEST_F(MRCIconTest, TheCacheScalesOnceAndTheHotSpotFollowsTheImage)
{
    openMrcPanel();
    writeStrip(2);
    writeHotSpots(2, "10,10");
    IconStyle first, second, half;
    ASSERT_TRUE(load(first, 20, u"", 0.1, 8));
    ASSERT_TRUE(load(second, 20, u"", 0.1, 8));
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(8, second.image->getWidth());
    EXPECT_EQ(5, second.anchor.x);
    EXPECT_EQ(first.anchor.x, second.anchor.x);
    ASSERT_TRUE(load(half, 20, u"", 0.75, 5));
    EXPECT_NE(first.image, half.image);
    EXPECT_EQ(12, half.image->getWidth());
}

TEST_F(MRCIconTest, AStripOfFiveCellsTakesTheSymbolModuloItsCells)
{
    openMrcPanel();
    writeStrip(4, 5);
    IconStyle icon;
    ASSERT_TRUE(load(icon, 47));
    EXPECT_TRUE(sameColour(paintertest::symbolColour(4, 2), colourOf(icon.image, 0, 0)));
    EXPECT_NE(std::string::npos, logText().find("invalid icon nr, using modulo"));
}

TEST_F(MRCIconTest, HighResolutionPrefixesNameOtherResources)
{
    openMrcPanel();
    writeStrip(5, 10, "res.high/symPelox_");
    writeHotSpots(5, "1,2,3,4", "res.high/symHsPelox_");
    mrc()->symbolPrefix = String(u"res.high/symPelox_");
    mrc()->hotSpotPrefix = String(u"res.high/symHsPelox_");
    mrc()->lineWidthFactor = 2.0;
    IconStyle icon;
    ASSERT_TRUE(load(icon, 51));
    EXPECT_TRUE(sameColour(paintertest::symbolColour(5, 1), colourOf(icon.image, 0, 0)));
    EXPECT_EQ(3, icon.anchor.x);
    // Symbols keep their size on a high-resolution screen; only logos grow with the lines.
    EXPECT_EQ(16, icon.image->getWidth());
}

// The skin's fallback stands in for a symbol whose strip does not exist, with the skin's hot spot.
TEST_F(MRCIconTest, TheFallbackIconStandsInForAMissingStrip)
{
    openMrcPanel("MRC_FALLBACK_ICON=res/fallback\nHS_MRC_FALLBACK_ICON=3,4\n");
    writeStrip(6);
    root.write("app/res/fallback.gif", root.read("app/res/symPelox_6.gif"));
    IconStyle icon;
    EXPECT_FALSE(loadMissing(icon, 99));
    ASSERT_NE(nullptr, icon.image);
    EXPECT_EQ(160, icon.image->getWidth());
    EXPECT_EQ(3, icon.anchor.x);
    EXPECT_EQ(4, icon.anchor.y);
    EXPECT_EQ(mrc()->getFallbackIcon()->image, icon.image);
    // Symbols that no strip can hold are no symbol.
    EXPECT_FALSE(mrc()->loadIcon(&icon, nullptr, nullptr, -1, String(), 1.0, 255, 5));
    EXPECT_EQ(mrc()->getFallbackIcon()->image, icon.image);
}

TEST_F(MRCIconTest, WithoutAFallbackNothingIsShownAndThatIsLogged)
{
    openMrcPanel();
    IconStyle icon;
    EXPECT_FALSE(loadMissing(icon, 88));
    EXPECT_EQ(nullptr, icon.image);
    EXPECT_NE(std::string::npos, logText().find("no MRC fallback icon defined, showing nothing."));
}

// An image without pixels is no image: no cell and no scaled copy come of it.
TEST_F(MRCIconTest, AnEmptyImageIsNoImage)
{
    openMrcPanel();
    MImageLib empty(nullptr, 10, true);
    EXPECT_EQ(nullptr, mrc()->getIconCell(&empty, 3));
    EXPECT_EQ(nullptr, mrc()->scaleImage(nullptr, 1.0));
    Image* one = Image::createImage(4, 4, 0);
    EXPECT_EQ(nullptr, mrc()->scaleImage(one, 0.1));
    delete one;
}

TEST_F(MRCIconTest, IconScaleTenths)
{
    openMrcPanel();
    mrc()->iconScale = 0.73;
    EXPECT_EQ(5, mrc()->getIconScaleTenths(0.55));
    EXPECT_EQ(7, mrc()->getIconScaleTenths(-1.0));
    EXPECT_EQ(7, mrc()->getIconScaleTenths(0.0));
    EXPECT_EQ(10, mrc()->getIconScaleTenths(1.7));
}

// Logos come from the application's URL source (a web server on loopback here): one twice as wide as high is
// cut to its left square, one of another width is used whole; the hot spot is the centre and the line-width factor
// scales them.
TEST_F(MRCIconTest, LogosComeFromTheUrlSourceCutToTheirLeftSquare)
{
    const std::string path = root.path() + "/logo.gif";
    ASSERT_TRUE(paintertest::writeLogo(path, 32, 16, {0xC00000, 0x0000C0}));
    const std::string square = readFile(path);
    ASSERT_TRUE(paintertest::writeLogo(path, 30, 12, {0x00A000}));
    const std::string wide = readFile(path);
    HttpPeer web([&](const std::string& request) {
        const std::string body = HttpPeer::target(request).find("wide") != std::string::npos ? wide : square;
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    });
    openMrcPanel();
    URLInputStreamDictionary* source = new URLInputStreamDictionary;
    source->setTimeouts(5000, 5000);
    static_cast<MApplication*>(app)->setUrlSource(source);
    const std::u16string base = u"http://127.0.0.1:" + decimal(web.port());
    IconStyle icon;
    ASSERT_TRUE(load(icon, 5, base + u"/logo"));
    EXPECT_EQ(0, icon.symbolId);
    EXPECT_EQ(16, icon.image->getWidth());
    EXPECT_TRUE(sameColour(0xC00000, colourOf(icon.image, 15, 0)));
    EXPECT_EQ(8, icon.anchor.x);
    ASSERT_TRUE(load(icon, 5, base + u"/wide"));
    EXPECT_EQ(30, icon.image->getWidth());
    EXPECT_EQ(15, icon.anchor.x);
    EXPECT_EQ(6, icon.anchor.y);
    mrc()->lineWidthFactor = 2.0;
    ASSERT_TRUE(load(icon, 5, base + u"/logo"));
    EXPECT_EQ(32, icon.image->getWidth());
    EXPECT_EQ(16, icon.anchor.x);
}

// Logo names from outside are taken only as web URLs: other schemes, local paths, ".." steps and overlong names
// are refused before anything is fetched, and the fallback icon stands in.
TEST_F(MRCIconTest, LogoNamesOtherThanWebUrlsAreRefused)
{
    HttpPeer web([](const std::string&) { return std::string("HTTP/1.0 404 Not Found\r\n\r\n"); });
    openMrcPanel();
    static_cast<MApplication*>(app)->setUrlSource(new URLInputStreamDictionary);
    const std::u16string port = decimal(web.port());
    const std::u16string names[] = {u"file:///etc/passwd",
                                    u"ftp://127.0.0.1:" + port + u"/logo",
                                    u"res/symPelox_0.gif",
                                    u"\\Program Files\\x.gif",
                                    u"http://127.0.0.1:" + port + u"/a/../b",
                                    u"http://127.0.0.1:" + port + u"/a/%2E%2E/b",
                                    u"http:///etc/passwd",
                                    u"http://127.0.0.1:" + port + u"/" + std::u16string(3000, u'a')};
    for (const std::u16string& name : names) {
        IconStyle icon;
        EXPECT_FALSE(mrc()->loadIcon(&icon, nullptr, nullptr, 1, String(name.c_str()), 1.0, 255, 5));
        EXPECT_EQ(nullptr, icon.image);
    }
    EXPECT_TRUE(web.requests().empty());
    EXPECT_TRUE(MRC::isAcceptableLogoUrl(String(u"https://example.org/logo.gif")));
    EXPECT_TRUE(MRC::isAcceptableLogoUrl(String(u"http://example.org/a..b/logo")));
}

// A logo's user part, query and fragment may carry a password or identifiers: a refused logo, one whose server
// fails and one that cannot be scaled are logged by scheme, host and path.
TEST_F(MRCIconTest, LogoUrlsAreLoggedWithoutUserPartOrQuery)
{
    const std::string path = root.path() + "/logo.gif";
    ASSERT_TRUE(paintertest::writeLogo(path, 1, 1, {0xC00000}));
    const std::string dot = readFile(path);
    HttpPeer web([&](const std::string& request) {
        if (HttpPeer::target(request).find("dot") == std::string::npos)
            return std::string("HTTP/1.0 404 Not Found\r\n\r\n");
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(dot.size()) + "\r\n\r\n" + dot;
    });
    openMrcPanel();
    URLInputStreamDictionary* source = new URLInputStreamDictionary;
    source->setTimeouts(5000, 5000);
    static_cast<MApplication*>(app)->setUrlSource(source);
    const std::string host = "127.0.0.1:" + std::to_string(web.port());
    const std::u16string base = u"http://127.0.0.1:" + decimal(web.port());
    IconStyle icon;
    // Refused for its ".." step.
    EXPECT_FALSE(mrc()->loadIcon(&icon, nullptr, nullptr, 1,
                                 String(u"http://reader:pw98765@example.org/a/../b?key=k24680"), 1.0, 255, 5));
    EXPECT_NE(std::string::npos, logText().find("logo URL refused: http://example.org/a/../b\n"));
    // The server answers 404.
    mrc()->loadIcon(&icon, nullptr, nullptr, 1, String((base + u"/missing?key=k13579#f97531").c_str()), 1.0, 255, 5);
    EXPECT_TRUE(within5s([&] {
        return logText().find("error loading image http://" + host + "/missing\n") != std::string::npos;
    }));
    // Half a pixel on a screen of thin lines: no image.
    mrc()->lineWidthFactor = 0.5;
    EXPECT_TRUE(within5s([&] {
        mrc()->loadIcon(&icon, nullptr, nullptr, 1, String((base + u"/dot?key=k86420").c_str()), 1.0, 255, 5);
        return logText().find("could not get image") != std::string::npos;
    }));
    EXPECT_NE(std::string::npos, logText().find("could not get image http://" + host + "/dot"));
    for (const char* secret : {"pw98765", "reader", "k24680", "k13579", "f97531", "k86420"})
        EXPECT_EQ(std::string::npos, logText().find(secret)) << secret;
}

}  // namespace
