// A widget tree built from the test skin inside the application frame: children declared in the skin, anchors,
// surfaces painted from the image strip (checked on the screen at named places and saved as PNG), hit tests on
// opaque pixels, layered dispatch with hover and capture, focus and its travel, sliding, tooltips and posted events,
// all driven by injected input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mutil/Trigger.h"
#include "mwt/ImageResource.h"
#include "mwt/Skin.h"
#include "mwt/ToolTipPanel.h"
#include "platform/display/Display.h"
#include "support/SkinAppRuntime.h"

namespace {

class SkinTreeTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        openApp();
    }
    // The panel's screen position: the frame's client area.
    int screenX(int x) { return x + frameLeft(); }
    int screenY(int y) { return y + frameTop(); }
    int frameLeft()
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        return r.left;
    }
    int frameTop()
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        return r.top;
    }
    static uint32_t rgb(int r, int g, int b) { return (uint32_t)(b << 16 | g << 8 | r); }
};

TEST_F(SkinTreeTest, PreshownChildrenAreCreatedAndLaidOutByTheirAnchors)
{
    EXPECT_EQ(240, panel->width.load());
    ASSERT_EQ(240, top->bounds.width);
    MWTComponent* ok = child("OK");
    MWTComponent* frame = child("FRAME");
    MWTComponent* label = child("LABEL");
    ASSERT_NE(nullptr, ok);
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(nullptr, child("SIDE"));  // declared, not yet created
    EXPECT_TRUE(ok->isVisible());
    EXPECT_EQ(10, ok->bounds.x);
    EXPECT_EQ(16, ok->bounds.width);
    // Anchor 3: the home width is the right margin.
    EXPECT_EQ(40, frame->bounds.x);
    EXPECT_EQ(240 - 40 - 40, frame->bounds.width);
    // Anchor 2: the home x counts from the right edge.
    EXPECT_EQ(240 - 100, label->bounds.x);
    EXPECT_EQ(2, label->getLayer());
    EXPECT_NE(nullptr, dynamic_cast<TestLabel*>(label));
    EXPECT_TRUE(ok->keyPrefix.equals(u"OK_"));
    EXPECT_TRUE(ok->highlightsOnHover());
    EXPECT_EQ(top->skin, ok->skin);
}

TEST_F(SkinTreeTest, UnknownChildrenAndClassesAreLoggedAndSkipped)
{
    EXPECT_EQ(nullptr, top->findCreatedChild(String(u"NOBODY"), true));
    EXPECT_NE(std::string::npos,
              logText().find("MWTComponent::createChildNoInit() error loading component: Unknown child name \"NOBODY\" in \"\""));
    EXPECT_EQ(nullptr, top->findCreatedChild(String(u"GHOST"), true));
    EXPECT_NE(std::string::npos, logText().find("error loading component: Unknown class nowhere.Missing"));
}

// A part the skin may leave out: made when declared, else null without a word in the log.
TEST_F(SkinTreeTest, AnOptionalChildIsMadeWhenDeclaredAndElseQuietlyNull)
{
    EXPECT_FALSE(top->declaresChild(String(u"NOBODY")));
    EXPECT_EQ(nullptr, top->findOptionalChild(String(u"NOBODY")));
    EXPECT_EQ(std::string::npos, logText().find("NOBODY"));
    EXPECT_TRUE(top->declaresChild(String(u"SIDE")));
    MWTComponent* side = top->findOptionalChild(String(u"SIDE"));
    ASSERT_NE(nullptr, side);
    EXPECT_EQ(side, child("SIDE"));
}

TEST_F(SkinTreeTest, ScreenshotShowsSurfacesAndLabelColourAtNamedPlaces)
{
    panel->repaint();
    pump();
    // OSTREL_SKIN_PNG names a file to keep the screenshot in (see the README).
    const char* keep = getenv("OSTREL_SKIN_PNG");
    ASSERT_TRUE(plat::Display::get().savePng(keep ? std::string(keep) : root.file("skin.png")));
    // The root's tile (blue) fills the panel.
    EXPECT_EQ(rgb(0, 0, 255), pixel(screenX(200), screenY(250)));
    MWTComponent* frame = child("FRAME");
    // The nine-part frame: its corners are the green border, its centre the blue tile.
    EXPECT_EQ(rgb(0, 128, 0), pixel(screenX(frame->bounds.x), screenY(frame->bounds.y)));
    EXPECT_EQ(rgb(0, 128, 0), pixel(screenX(frame->bounds.x + frame->bounds.width - 1), screenY(frame->bounds.y + 29)));
    EXPECT_EQ(rgb(0, 0, 255), pixel(screenX(frame->bounds.x + 50), screenY(frame->bounds.y + 15)));
    // The stretched top edge is green along the whole width.
    EXPECT_EQ(rgb(0, 128, 0), pixel(screenX(frame->bounds.x + 100), screenY(frame->bounds.y + 1)));
    // The OK button: red square inside, the transparent magenta around it shows the root's tile.
    EXPECT_EQ(rgb(255, 0, 0), pixel(screenX(10 + 6), screenY(10 + 6)));
    EXPECT_EQ(rgb(0, 0, 255), pixel(screenX(10 + 1), screenY(10 + 1)));
    // The label's block in its skin foreground colour.
    MWTComponent* label = child("LABEL");
    EXPECT_EQ(rgb(200, 0, 100), pixel(screenX(label->bounds.x + 5), screenY(label->bounds.y + 5)));
}

TEST_F(SkinTreeTest, TheSameTreeComesFromTheZippedSkin)
{
    closeApp();
    openApp(true);
    MWTComponent* frame = child("FRAME");
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, top->skin->image);
    EXPECT_TRUE(top->skin->image->name.equals(u"panel"));
    panel->repaint();
    pump();
    EXPECT_EQ(rgb(0, 128, 0), pixel(screenX(frame->bounds.x), screenY(frame->bounds.y)));
    EXPECT_EQ(rgb(255, 0, 0), pixel(screenX(10 + 6), screenY(10 + 6)));
}

TEST_F(SkinTreeTest, SidePanelHasASkinFileOfItsOwnAndSharesTheRootImage)
{
    MWTComponent* side = top->findCreatedChild(String(u"SIDE"), true);
    ASSERT_NE(nullptr, side);
    EXPECT_TRUE(side->flags & MWTComponent::OWNS_SKIN);
    EXPECT_NE(top->skin, side->skin);
    EXPECT_EQ(top->skin->image, side->skin->image);
    EXPECT_FALSE(side->skin->ownsImage);
    EXPECT_EQ(1, side->getSlideX());
    EXPECT_EQ(0xFFu, (uint32_t)side->background->getBlue());
}

TEST_F(SkinTreeTest, ThePanelAnswersItsOwnAndItsFacesClassIds)
{
    EXPECT_TRUE(panel->instanceof(601));
    EXPECT_TRUE(panel->instanceof(125));  // the panel
    EXPECT_TRUE(panel->instanceof(264));  // a trigger client fired on the UI thread
    EXPECT_TRUE(panel->instanceof(252));
    EXPECT_FALSE(panel->instanceof(30));  // not the thread's
    EXPECT_TRUE(top->instanceof(602));
    EXPECT_TRUE(top->instanceof(1));
}

TEST_F(SkinTreeTest, RemovingAnotherWidgetsChildOrDeletingAStrangerFailsItsAssertion)
{
    // The application runs threads: the child process starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MWTComponent* ok = child("OK");
    MWTComponent* frame = child("FRAME");
    EXPECT_EXIT(frame->removeChild(ok), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(frame->deleteChild(ok), ::testing::ExitedWithCode(3), "");
}

// An event handed to the UI thread for a panel that goes before it arrives goes with the panel.
TEST_F(SkinTreeTest, AnEventForTheUIThreadIsFreedWhenItsPanelGoesFirst)
{
    // The application's trigger posts a call-back to the UI thread every cycle: stopped, so that the counts below
    // see only the event.
    Trigger* trigger = app->getTrigger();
    trigger->requestStop();
    ASSERT_TRUE(trigger->join(5000));
    pump();
    const int waiting = Toolkit::getDefaultToolkit()->waitingCount();
    EXPECT_NE(0, top->postUIEvent(7200, top, 0, 0, false, nullptr, nullptr));
    EXPECT_EQ(waiting + 1, Toolkit::getDefaultToolkit()->waitingCount());
    closeApp();
    EXPECT_EQ(waiting, Toolkit::getDefaultToolkit()->waitingCount());
}

} // namespace
