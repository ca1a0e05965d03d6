// test-labels: threads
// The component's icon caches shared by the render thread and the thread that hit-tests: both load symbols from
// strips with hot spots, the fallback icon and a logo fetched from a web server on loopback at once, while the
// resources are still arriving.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "mawt/Image.h"
#include "mapplication/MApplication.h"
#include "mnet/URLInputStreamDictionary.h"
#include "peloxmrc/IconStyle.h"
#include "support/HttpPeer.h"
#include "MRCPanelFixture.h"

namespace {

class MRCIconThreadsTest : public MRCPanelFixture {
protected:
    struct Loads {
        IconStyle symbol, other, missing, logo;
    };
    // Whether the symbols and the logo were there (the missing symbol always gets the fallback).
    bool loadAll(Loads& loads)
    {
        MRC* component = mrc();
        bool symbol = component->loadIcon(&loads.symbol, nullptr, nullptr, 13, String(), 1.0, 255, 5);
        bool other = component->loadIcon(&loads.other, nullptr, nullptr, 27, String(), 0.5, 255, 5);
        component->loadIcon(&loads.missing, nullptr, nullptr, 95, String(), 1.0, 255, 5);
        bool logo = component->loadIcon(&loads.logo, nullptr, nullptr, 0, String(logoUrl.c_str()), 1.0, 255, 5);
        return symbol && other && logo;
    }
    std::u16string logoUrl;
};

TEST_F(MRCIconThreadsTest, TwoThreadsLoadingTheSameIconsShareOneCache)
{
    const std::string path = root.path() + "/logo.gif";
    ASSERT_TRUE(paintertest::writeLogo(path, 32, 16, {0xC00000, 0x0000C0}));
    const std::string logo = readFile(path);
    HttpPeer web([&](const std::string&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(logo.size()) + "\r\n\r\n" + logo;
    });
    openMrcPanel("MRC_FALLBACK_ICON=res/fallback\nHS_MRC_FALLBACK_ICON=3,4\n");
    writeStrip(1);
    writeStrip(2);
    writeHotSpots(1, "0,0,1,1,2,2,7,9,4,4,5,5,6,6,7,7,8,8,9,9");
    writeHotSpots(2, "0,0,1,1,2,2,3,3,4,4,5,5,6,6,12,10,8,8,9,9");
    root.write("app/res/fallback.gif", root.read("app/res/symPelox_1.gif"));
    URLInputStreamDictionary* source = new URLInputStreamDictionary;
    source->setTimeouts(5000, 5000);
    static_cast<MApplication*>(app)->setUrlSource(source);
    const std::string port = std::to_string(web.port());
    logoUrl = u"http://127.0.0.1:" + std::u16string(port.begin(), port.end()) + u"/logo";

    constexpr int ROUNDS = 300;
    Loads render, hitTest;
    std::thread renderThread([&] {
        for (int i = 0; i < ROUNDS; i++)
            loadAll(render);
    });
    std::thread hitTestThread([&] {
        for (int i = 0; i < ROUNDS; i++)
            loadAll(hitTest);
    });
    renderThread.join();
    hitTestThread.join();

    // Once everything has arrived both threads get the same cached images with their own hot spots.
    ASSERT_TRUE(within5s([&] {
        bool both = loadAll(render);
        return loadAll(hitTest) && both;
    }));
    ASSERT_NE(nullptr, render.symbol.image);
    EXPECT_EQ(render.symbol.image, hitTest.symbol.image);
    EXPECT_EQ(render.other.image, hitTest.other.image);
    EXPECT_EQ(render.logo.image, hitTest.logo.image);
    EXPECT_EQ(mrc()->getFallbackIcon()->image, hitTest.missing.image);
    EXPECT_EQ(7, hitTest.symbol.anchor.x);
    EXPECT_EQ(9, hitTest.symbol.anchor.y);
    EXPECT_EQ(6, render.other.anchor.x);
    EXPECT_EQ(5, render.other.anchor.y);
    EXPECT_EQ(3, hitTest.missing.anchor.x);
    EXPECT_EQ(8, hitTest.logo.anchor.x);
    EXPECT_EQ(16, render.symbol.image->getWidth());
    EXPECT_EQ(8, render.other.image->getWidth());
}

}  // namespace
