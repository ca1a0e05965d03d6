// The application frame keeps its component filling the client area and hands it the keys; the error frame wraps
// its message and ends the program from its button or any key; the 3-D route package's factory.
#include <gtest/gtest.h>

#include "mapplication/ErrorFrame.h"
#include "mapplication/M3DFactory.h"
#include "mapplication/MApplicationFrame.h"
#include "mawt/FontMetrics.h"
#include "mawt/GdiGraphics.h"
#include "mawt/Image.h"
#include "mawt/NativeButton.h"
#include "mawt/Panel.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "support/SkinAppRuntime.h"

namespace {

// Draws into an image and records the texts drawn with their positions.
class RecordingGraphics : public GdiGraphics {
public:
    explicit RecordingGraphics(Image* image) : GdiGraphics(0, 0, image->getWidth(), image->getHeight())
    {
        attachImage(image);
    }
    void drawString(const String& s, int x, int y) override
    {
        texts.push_back({std::u16string(s.c_str()), x, y});
        GdiGraphics::drawString(s, x, y);
    }
    struct Text {
        std::u16string text;
        int x;
        int y;
    };
    std::vector<Text> texts;
};

class ApplicationFrameTest : public SkinAppRuntimeTest {
protected:
    std::vector<SeenEvent> log;
};

TEST_F(ApplicationFrameTest, TheComponentFillsTheClientAreaAndGetsTheKeys)
{
    Recorder<Panel> component(log);
    Rectangle bounds(0, 25, 240, 295);
    MApplicationFrame frame(String(u"Ostrel"), &bounds);
    frame.appComponent = &component;
    frame.add(&component);
    frame.show();
    pump();
    frame.setBounds(0, 25, 240, 268);
    pump();
    Rectangle client;
    frame.getClientBounds(client);
    EXPECT_EQ(client.width, component.width.load());
    EXPECT_EQ(client.height, component.height.load());
    EXPECT_GT(client.height, 0);
    // A key reaches the component's own handler although another window has the focus.
    Event key(static_cast<Component*>(&frame), 0, Event::KEY_PRESSED, 0, 0, 65, 65, 0);
    frame.handleEvent(key);
    EXPECT_EQ(1u, eventsOf(log, Event::KEY_PRESSED, &component).size());
    frame.dispose();
    EXPECT_EQ(0, toolkit->runApplication());  // the frame's closing ends the loop
    frame.remove(&component);
}

TEST_F(ApplicationFrameTest, CreateFrameShowsTheComponentInTheApplicationFrame)
{
    openApp();
    ASSERT_NE(nullptr, app->frame);
    EXPECT_TRUE(app->frame->instanceof(117));
    EXPECT_EQ(panel, app->appComponent);
    EXPECT_TRUE(app->frame->isVisible());
    Rectangle client;
    static_cast<Frame*>(app->frame)->getClientBounds(client);
    EXPECT_EQ(client.width, panel->width.load());
    EXPECT_EQ(client.height, panel->height.load());
    EXPECT_EQ(240, client.width);
}

TEST_F(ApplicationFrameTest, ErrorFrameWrapsAtTheFrameWidth)
{
    ErrorFrame* frame = new ErrorFrame(String(u"Error"), String(u"The map service could not be reached at all today"));
    EXPECT_EQ((480 - 200) / 2, frame->x.load());
    EXPECT_EQ((640 - 150) / 2, frame->y.load());
    EXPECT_EQ(75, frame->exitButton->x.load());
    EXPECT_TRUE(frame->exitButton->getLabel().equals(u"Exit"));
    Image* image = Image::createImage(200, 150, 0);
    {
        RecordingGraphics g(image);
        frame->paint(g);
        ASSERT_GE(g.texts.size(), 2u);
        EXPECT_EQ(30, g.texts[0].y);
        EXPECT_EQ(50, g.texts[1].y);
        EXPECT_EQ(10, g.texts[0].x);
        // The first line ends at the first character that makes it reach 180 pixels.
        FontMetrics* metrics = g.getFontMetrics(g.getFont());
        String first(g.texts[0].text.c_str());
        EXPECT_GE(metrics->stringWidth(first), 180);
        EXPECT_LT(metrics->stringWidth(first.substring(0, first.length() - 1)), 180);
        std::u16string all;
        for (const RecordingGraphics::Text& t : g.texts)
            all += t.text;
        EXPECT_EQ(u"The map service could not be reached at all today", all);
        delete metrics;
    }
    delete image;
    frame->show();
    pump();
    frame->dispose();
    pump();
    delete frame;
}

TEST_F(ApplicationFrameTest, ErrorFrameEndsTheProgramOnAKey)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ErrorFrame frame(String(u"Error"), String(u"x"));
            Event key(static_cast<Component*>(&frame), 0, Event::KEY_PRESSED, 0, 0, 13, 13, 0);
            frame.handleEvent(key);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationFrameTest, CreateErrorFrameLogsTitleAndMessage)
{
    MApplication* bare = new MApplication;
    Frame* frame = bare->createErrorFrame(String(u"Start"), String(u"no map"));
    EXPECT_NE(std::string::npos, logText().find("Start: no map"));
    delete frame;
    delete bare;
}

TEST_F(ApplicationFrameTest, ShowErrorLogsAndShowsTheErrorFrame)
{
    MApplication* bare = new MApplication;
    bare->showError(String(u"Start"), String(u"no map"));
    ASSERT_NE(nullptr, bare->errorFrame);
    EXPECT_TRUE(bare->errorFrame->isVisible());
    EXPECT_NE(std::string::npos, logText().find("Start: no map"));
    // A second error takes the first one's place.
    bare->showError(String(u"Start"), String(u"no language"));
    EXPECT_NE(std::string::npos, logText().find("Start: no language"));
    EXPECT_TRUE(bare->errorFrame->isVisible());
    delete bare;
}

TEST_F(ApplicationFrameTest, RouteControlFactoryServesOnlyItsName)
{
    MApplication* bare = new MApplication;
    {
        M3DFactory factory(bare);
        EXPECT_TRUE(factory.instanceof(901));
        // The route control comes with the mobile client; a stand-in maker takes its place here.
        M3DFactory::routeControlMaker = [] { return static_cast<Object*>(new Integer(3)); };
        Object* made = bare->createInstance(String(u"com.tarnwell.pelox.m3d.M3DRouteControl"));
        ASSERT_NE(nullptr, made);
        delete made;
        EXPECT_EQ(nullptr, bare->createInstance(String(u"com.tarnwell.pelox.m3d.Other")));
        EXPECT_EQ(nullptr, bare->createInstance(String(u"com.tarnwell.pelox.M3DRouteControl")));
        M3DFactory::routeControlMaker = nullptr;
    }
    EXPECT_EQ(nullptr, bare->createInstance(String(u"com.tarnwell.pelox.m3d.M3DRouteControl")));
    delete bare;
}

} // namespace
