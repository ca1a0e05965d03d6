// test-labels: threads
// The main panel's satellite overlay against an image server on loopback answering from fixture pictures
// (tests/data/peloxmc/satimage, made by its script): the toolbar's "IMAGE" asks for the visible map at the canvas's
// size with every value of the address encoded, the picture covers the map on the screen and moves with it, "TOFRONT"
// brings it forward until the next pen-up, and
// answers of another content type, pictures that do not decode or are too large are refused with
// "HTTP_IMAGE_FAILED" (a body too long fails the exchange); without an address the overlay says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "MainPanelFixture.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mbase/Double.h"
#include "mwt/Label.h"
#include "peloxmc/SatImage.h"
#include "peloxmc/SatImageExtension.h"
#include "peloxmc/UIRequestCommand.h"
#include "platform/display/InputEvent.h"
#include "platform/text/Utf8.h"
#include "support/HttpPeer.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

namespace {

// The fixture picture's halves: rgb(40,160,60) and rgb(200,40,160).
constexpr uint32_t GREEN_HALF = 0x28A03C;
constexpr uint32_t MAGENTA_HALF = 0xC828A0;
// The canvas the pictures are asked for (the panel without its 16 pixels of toolbar).
constexpr int CANVAS_W = 240, CANVAS_H = 320;

// A fixture picture. (Not named "fixture": the panel fixture's own member of that name, which reads another folder,
// would hide it inside the test class.)
std::string picture(const std::string& name)
{
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/peloxmc/satimage/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An answer of status 200 with the content type (none when empty) and the body.
std::string answerOf(const std::string& type, const std::string& body)
{
    std::string head = "HTTP/1.0 200 OK\r\n";
    if (!type.empty())
        head += "Content-Type: " + type + "\r\n";
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string text(const String& s) { return plat::toUtf8(s.c_str(), static_cast<size_t>(s.length())); }

// The value of key in the query of target, "" when missing.
std::string queryValue(const std::string& target, const std::string& key)
{
    const size_t at = target.find("&" + key + "=");
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 2;
    return target.substr(from, target.find('&', from) - from);
}

class SatImageOverlayTest : public MainPanelFixture {
protected:
    void TearDown() override
    {
        MainPanelFixture::TearDown();
        EXPECT_EQ(0, UIRequestCommand::liveCount()) << "no command left behind";
    }
    // The panel with the overlay over the served map, its address the image server's (none when without), the
    // toolbar's "IMAGE" and "TOFRONT" buttons and a button of no command; the canvas CANVAS_W x CANVAS_H.
    void startOverlay(bool withAddress = true)
    {
        std::string lines = "C_SATIMAGEEXTENSION=com.tarnwell.peloxmc,SatImageExtension,#none,0,0,1\n"
                            "R_SATIMAGEEXTENSION=0,0,1,1\nPRELOAD=SATIMAGEEXTENSION\n";
        if (withAddress)
            lines += "SATIMAGE=127.0.0.1:" + std::to_string(images.port()) + "/sat?service=test\n";
        root.write("app/skins/test/tbar.prop", "IMAGE=mappanel\nPRESHOW=IMAGE,TOFRONT,SPARE\n"
                                               "C_IMAGE=mwt,Button,#none,0,0,1\nR_IMAGE=0,0,16,16\n"
                                               "C_TOFRONT=mwt,Button,#none,0,0,1\nR_TOFRONT=20,0,16,16\n"
                                               "C_SPARE=mwt,Button,#none,0,0,1\nR_SPARE=40,0,16,16\n");
        startWith(lines, CANVAS_W, CANVAS_H + 16);
        client->mid = String(u"map 1");
        client->sessionId = String(u"s&x=1/\u00e9");
        ASSERT_NO_FATAL_FAILURE(showServedMap(MapletPanel::MODE_LIVE));
        // The session's first location box is answered: a box over the map takes the toolbar's buttons.
        answerBoxes();
        ASSERT_EQ(CANVAS_W, canvas()->width.load());
        ASSERT_EQ(CANVAS_H, canvas()->height.load());
    }
    // Each box still open is answered as a tap on it does.
    void answerBoxes()
    {
        for (MWTComponent* box = main()->getTopDlg(); box; box = main()->getTopDlg()) {
            panel->lock();
            box->handleSkinEvent(502, box, 0, 0, false, nullptr, nullptr);
            panel->unlock();
            pump();
        }
    }
    SatImageExtension* overlay() { return main()->getSatImageExtension(); }
    // The next answer of the image server.
    void answerWith(const std::string& type, const std::string& body)
    {
        std::lock_guard<std::mutex> held(answerLock);
        answer = answerOf(type, body);
    }
    // A fetch as the toolbar starts it: a tap on "IMAGE"; then the UI thread runs until a picture or a second box
    // (after the wait box) comes, the boxes are answered and the HTTP command has ended.
    void fetch()
    {
        const int pictures = overlay()->getComponent().size();
        const size_t boxes = boxCount();
        MWTComponent* button = toolbarButton("IMAGE");
        ASSERT_NE(nullptr, button);

        tap(button);
        // The wait box comes first; the answer brings a picture or a second box.
        ASSERT_TRUE(within5s([&] {
            pump();
            return overlay()->getComponent().size() != pictures || boxCount() >= boxes + 2;
        })) << logText();
        // A box still open is answered; then the HTTP command has ended.
        answerBoxes();
        ASSERT_TRUE(within5s([&] {
            pump();
            return !overlay()->isFetching();
        }));
    }

    std::mutex answerLock;
    std::string answer = answerOf("image/gif", picture("halves.gif"));
    HttpPeer images{[this](const std::string&) {
        std::lock_guard<std::mutex> held(answerLock);
        return answer;
    }};
};

} // namespace

// "IMAGE" asks the image server for the visible map: the address base, the view's centre in minutes of arc, the
// metres of its height, the identifiers, the call, the canvas's size and the picture's type, in this order, every
// value encoded; the identifiers never reach the log.
TEST_F(SatImageOverlayTest, TheToolbarAsksForTheVisibleMapAtTheCanvasSize)
{
    ASSERT_NO_FATAL_FAILURE(startOverlay());
    ASSERT_NO_FATAL_FAILURE(fetch());
    ASSERT_EQ(1u, images.requests().size());
    const std::string target = HttpPeer::target(images.requests()[0]);
    ASSERT_EQ(0u, target.rfind("/sat?service=test&x0=", 0)) << target;
    const std::string tail = "&cgi=VemtrixGeoService&eventID=renderMapImage&iw=240&ih=320&mime=image/gif";
    ASSERT_GE(target.size(), tail.size());
    EXPECT_EQ(tail, target.substr(target.size() - tail.size())) << target;
    const std::string order[] = {"&x0=", "&y0=", "&clw_min0=", "&mid=", "&sid=", "&cgi="};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(target.find(order[i - 1]), target.find(order[i])) << order[i];
    EXPECT_EQ("map%201", queryValue(target, "mid"));
    EXPECT_EQ("s%26x%3D1%2F%C3%A9", queryValue(target, "sid"));

    // The centre as the foundation library writes a double, and the height the canvas spans from top to bottom.
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    VLKPMap* map = mapPanel->maplet->map;
    EXPECT_EQ(text(Double::toString(map->xToWorld(view->centerX))), queryValue(target, "x0"));
    EXPECT_EQ(text(Double::toString(map->yToWorld(view->centerY))), queryValue(target, "y0"));
    // The metres of the screen's diagonal from (0, 0) to (100, 100), as many pixels a side as the canvas is high.
    int tx = 0, ty = 0, bx = 0, by = 0;
    view->screenToMap(0, 0, tx, ty);
    view->screenToMap(100, 100, bx, by);
    const double high = map->getDistance(tx, ty, bx, by) / std::sqrt(2.0) * CANVAS_H / 100;
    EXPECT_NEAR(high, std::atof(queryValue(target, "clw_min0").c_str()), high * 0.02 + 1);

    EXPECT_EQ(1, overlay()->getComponent().size());
    EXPECT_EQ(1, shownBoxes(u"HTTP_IMAGE")) << "the wait box";
    EXPECT_EQ(0, shownBoxes(u"HTTP_IMAGE_FAILED"));
    const std::string log = logText();
    EXPECT_EQ(std::string::npos, log.find("map%201"));
    EXPECT_EQ(std::string::npos, log.find("map 1"));
    EXPECT_EQ(std::string::npos, log.find("s%26x"));
    EXPECT_EQ(std::string::npos, log.find("s&x=1"));
}

// The picture covers the canvas: its left half green, its right half magenta at named places between the served
// map's roads; after the map is panned it lies where the map went.
TEST_F(SatImageOverlayTest, ThePictureCoversTheMapAndMovesWithIt)
{
    ASSERT_NO_FATAL_FAILURE(startOverlay());
    ASSERT_NO_FATAL_FAILURE(fetch());
    ASSERT_TRUE(settleCanvas());
    show();
    const struct {
        const char* place;
        int x, y;
        uint32_t colour;
    } places[] = {{"left of the middle", 80, 120, GREEN_HALF}, {"right of the middle", 160, 120, MAGENTA_HALF},
                  {"top left", 20, 20, GREEN_HALF},            {"bottom right", 220, 300, MAGENTA_HALF}};
    for (const auto& p : places)
        EXPECT_EQ(p.colour, canvasColour(p.x, p.y)) << p.place;
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_SATIMAGE_OVERLAY_PNG", root.file("satimage-overlay.png")));

    // Panned 100 pixels to the left: the border between the halves lies at 20, the picture's right edge at 140.
    std::unique_ptr<MapTransform> moved(canvas()->getMapView());
    int mx = 0, my = 0;
    moved->screenToMap(CANVAS_W / 2 + 100, CANVAS_H / 2, mx, my);
    moved->setCenter(mx, my);
    showView(moved.release());
    ASSERT_TRUE(settleCanvas());
    show();
    EXPECT_EQ(GREEN_HALF, canvasColour(8, 120));
    EXPECT_EQ(MAGENTA_HALF, canvasColour(30, 120));
    EXPECT_EQ(MAGENTA_HALF, canvasColour(130, 120));
    EXPECT_NE(MAGENTA_HALF, canvasColour(160, 120)) << "beside the picture, the map";
}

// The toolbar's "TOFRONT": the picture under the view's centre is drawn over everything until the pen lifts again
// from another of the toolbar's buttons or leaves the toolbar for the map; with no picture there, nothing is brought.
TEST_F(SatImageOverlayTest, ThePictureUnderTheCentreComesToTheFrontAndGoesBack)
{
    ASSERT_NO_FATAL_FAILURE(startOverlay());
    EXPECT_EQ(nullptr, overlay()->bringToFront()) << "no picture yet";
    tap(toolbarButton("TOFRONT"));
    tap(toolbarButton("SPARE"));
    pump();
    ASSERT_NO_FATAL_FAILURE(fetch());
    SatImage* picture = overlay()->getComponent().imageAtIndex(0);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(SatImage::NEW_LEVEL, picture->level);
    const struct {
        const char* row;
        std::function<void()> away;
    } rows[] = {
        {"a pen-up on another button", [&] { tap(toolbarButton("SPARE")); }},
        {"the pen leaving the toolbar for the map",
         [&] {
             stylus(plat::InputEvent::STYLUS_DOWN, 120, 100);
             stylus(plat::InputEvent::STYLUS_UP, 120, 100);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        tap(toolbarButton("TOFRONT"));
        pump();
        EXPECT_EQ(0, picture->level) << "in front";
        r.away();
        pump();
        EXPECT_EQ(SatImage::NEW_LEVEL, picture->level) << "back";
    }
}

// What the image server answers: only "image/gif" exactly, with a GIF that decodes within the bounds, becomes a
// picture; anything else is logged and shown as "HTTP_IMAGE_FAILED", and a body beyond the bound fails the
// exchange itself.
TEST_F(SatImageOverlayTest, OnlyAGifOfTheRightTypeAndSizeBecomesAPicture)
{
    ASSERT_NO_FATAL_FAILURE(startOverlay());
    const struct {
        const char* row;
        std::string type;
        std::string body;
        const char* logLine;
        const char16_t* box;
    } rows[] = {
        {"the type in capitals", "image/GIF", picture("halves.gif"), "Received unexpected content type: image/GIF",
         u"HTTP_IMAGE_FAILED"},
        {"no type", "", picture("halves.gif"), "Received unexpected content type: ", u"HTTP_IMAGE_FAILED"},
        {"a web page", "text/html", std::string(10000, 'x'), "Received unexpected content type: text/html",
         u"HTTP_IMAGE_FAILED"},
        {"a JPEG", "image/gif", picture("halves.jpg"), "PeloxMCPanel: failed to read image No GIF",
         u"HTTP_IMAGE_FAILED"},
        {"a GIF cut short", "image/gif", picture("cut.gif"), "PeloxMCPanel: failed to read image ",
         u"HTTP_IMAGE_FAILED"},
        {"more than four canvases wide and high", "image/gif", picture("wide.gif"),
         "PeloxMCPanel: failed to read image a picture of 1000 x 1300 pixels", u"HTTP_IMAGE_FAILED"},
        {"a body beyond two bytes a canvas pixel", "image/gif", picture("noise.gif"), "UIHTTPRequest: the exchange failed",
         u"HTTP_IMAGE_ERROR"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        answerWith(r.type, r.body);
        const int before = shownBoxes(r.box), lines = logged(r.logLine);
        ASSERT_NO_FATAL_FAILURE(fetch());
        EXPECT_EQ(before + 1, shownBoxes(r.box));
        EXPECT_EQ(lines + 1, logged(r.logLine));
        EXPECT_EQ(0, overlay()->getComponent().size()) << "no picture";
    }
    answerWith("image/gif", picture("halves.gif"));
    ASSERT_NO_FATAL_FAILURE(fetch());
    EXPECT_EQ(1, overlay()->getComponent().size()) << "the right answer afterwards";
}

// Without "SATIMAGE" in the skin the overlay logs so when its skin is set up.
TEST_F(SatImageOverlayTest, WithoutAnAddressTheOverlaySaysSo)
{
    ASSERT_NO_FATAL_FAILURE(startOverlay(false));
    EXPECT_EQ(1, logged("SatImageComponent initialized BUT no URL entry was set"));
    EXPECT_EQ(0, overlay()->getUrlBase().length());
}
