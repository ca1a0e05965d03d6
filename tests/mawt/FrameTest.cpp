// Windows and frames under the message loop: opening, closing, activation, minimising and restoring, the
// application and notification messages, and the loop's end when the frame goes.
#include <gtest/gtest.h>

#include "mawt/ComponentPeer.h"
#include "mawt/Frame.h"
#include "mawt/Rectangle.h"
#include "platform/ui/Messages.h"
#include "support/ToolkitRuntime.h"

namespace {

// Drives frames and pop-up windows through the platform's message queue and checks the events they
// report and the state they are left in. The recorders built in the tests share one log: a test
// acts on a window or injects input, pumps the queue, then compares ids, targets and coordinates
// taken from the log. The log belongs to the fixture, so it outlives the recorders, which are
// locals of the test bodies. Tests that reuse the log clear it after the opening events, so that
// exact sequences can be compared.
class FrameTest : public ToolkitRuntimeTest {
protected:
    std::vector<int> ids(int from, int to) const
    {
        std::vector<int> out;
        for (const SeenEvent& e : log)
            if (e.id >= from && e.id <= to && e.at == e.target)
                out.push_back(e.id);
        return out;
    }
    std::vector<SeenEvent> log;
};

TEST_F(FrameTest, ShowOpensOnceAndDisposeEndsTheLoop)
{
    Recorder<Frame> frame(log, String(u"Ostrel"), 0);
    EXPECT_FALSE(frame.isVisible());
    frame.show();
    pump();
    // The comparison is on order as well as content: activation (209) arrives before the opened
    // event (200).
    EXPECT_EQ((std::vector<int>{209, 200}), ids(200, 209));
    plat::GdiRect r;
    ASSERT_TRUE(plat::getWindowRect(frame.getWindowHandle(), r));
    // No bounds were passed to the constructor, and the frame then comes up as 100 by 100 at the
    // origin.
    EXPECT_EQ((plat::GdiRect{0, 0, 100, 100}), r);
    MCHAR title[16];
    plat::getWindowText(frame.getWindowHandle(), title, 16);
    EXPECT_EQ(std::u16string(u"Ostrel"), std::u16string(title));
    frame.show();  // already visible: to the front, no second 200
    EXPECT_EQ(1u, eventsOf(log, Event::WINDOW_OPENED).size());
    frame.dispose();
    // No pump between dispose and this check: the handle is gone and the closed event logged by
    // the time dispose returns.
    EXPECT_EQ(0u, frame.getWindowHandle());
    EXPECT_EQ(1u, eventsOf(log, Event::WINDOW_CLOSED).size());
    EXPECT_EQ(0, toolkit->runApplication());  // the quit posted by the frame ends the loop
}

TEST_F(FrameTest, TheCloseButtonDisposesTheFrameUnlessTheClosingIsHandled)
{
    Recorder<Frame> frame(log, String(u"Ostrel"), 0);
    frame.show();
    // Ids listed in takes count as handled by the recorder, which stops the default reaction to
    // the close button. Once the list is cleared, the same input disposes the frame.
    frame.takes = {Event::WINDOW_CLOSING};
    plat::InputEvent close{plat::InputEvent::CLOSE};
    plat::injectInput(close);
    pump();
    EXPECT_EQ(1u, eventsOf(log, Event::WINDOW_CLOSING).size());
    EXPECT_NE(0u, frame.getWindowHandle());
    frame.takes.clear();
    plat::injectInput(close);
    pump();
    EXPECT_EQ(0u, frame.getWindowHandle());
    EXPECT_EQ(1u, eventsOf(log, Event::WINDOW_CLOSED).size());
    EXPECT_EQ(0, toolkit->runApplication());
}

TEST_F(FrameTest, MinimiseThenRestoreGivesIconifiedDeiconifiedAndResized)
{
    Rectangle bounds(0, 0, 480, 600);
    Recorder<Frame> frame(log, String(u"Ostrel"), 0, &bounds);
    frame.show();
    pump();
    log.clear();
    EXPECT_TRUE(frame.minimize());
    EXPECT_TRUE(frame.iconified);
    EXPECT_TRUE(frame.restore());
    pump();
    EXPECT_EQ((std::vector<int>{203, 204, 206}), ids(200, 209));
    std::vector<SeenEvent> resized = eventsOf(log, Event::WINDOW_RESIZED);
    ASSERT_EQ(1u, resized.size());
    // A resize event carries the new width in x and the new height in y, here the size from before
    // minimising.
    EXPECT_EQ(480, resized[0].x);
    EXPECT_EQ(600, resized[0].y);
    EXPECT_TRUE(frame.maximize());
    EXPECT_EQ(640, frame.height.load());
    Rectangle client;
    frame.getClientBounds(client);
    EXPECT_EQ(Rectangle(0, 0, 480, 640).hashCode(), client.hashCode());
    frame.dispose();
    // A disposed frame refuses to maximise and reports an empty client area. The rectangle still
    // held 480 from the call above, so getClientBounds must overwrite it.
    EXPECT_FALSE(frame.maximize());
    frame.getClientBounds(client);
    EXPECT_EQ(0, client.width);
}

TEST_F(FrameTest, ApplicationAndNotificationMessagesBecomeEventsAndDoNotMoveTheFrame)
{
    Rectangle bounds(0, 0, 200, 200);
    Recorder<Frame> frame(log, String(u"Ostrel"), 0, &bounds);
    frame.show();
    pump();
    // Changes the field alone, not the window. If the move message applied the stored position to
    // a frame, the left edge read below would be 50 instead of 0.
    frame.x = 50;
    plat::postMessage(frame.getWindowHandle(), MSG_APPLICATION, 12, -3);
    plat::postMessage(frame.getWindowHandle(), MSG_MOVE_TO_BOUNDS, 0, 0);
    plat::postMessage(frame.getWindowHandle(), plat::MSG_SETTINGCHANGE, 0x3002, 0);
    pump();
    std::vector<SeenEvent> app = eventsOf(log, Event::APPLICATION_MESSAGE);
    ASSERT_EQ(1u, app.size());
    // The two message parameters come back as x and y; the negative one shows that the sign
    // survives.
    EXPECT_EQ(12, app[0].x);
    EXPECT_EQ(-3, app[0].y);
    EXPECT_EQ(1u, eventsOf(log, Event::WINDOW_NOTIFICATION).size());
    EXPECT_EQ(1u, eventsOf(log, Event::DISPLAY_RESET).size());
    plat::GdiRect r;
    plat::getWindowRect(frame.getWindowHandle(), r);
    EXPECT_EQ(0, r.left);
    frame.dispose();
}

TEST_F(FrameTest, ActivationFollowsTheFrontWindow)
{
    // The windows leave a gap from x = 200 to 250 and do not overlap, so the tap at (10, 10) can
    // land on the first one alone.
    Rectangle left(0, 0, 200, 200), right(250, 0, 200, 200);
    Recorder<Frame> first(log, String(u"first"), 0, &left);
    Recorder<Frame> second(log, String(u"second"), 0, &right);
    first.show();
    second.show();
    pump();
    EXPECT_EQ(&second, toolkit->activeWindow);
    log.clear();
    tap(10, 10);
    EXPECT_EQ(&first, toolkit->activeWindow);
    std::vector<SeenEvent> changes;
    for (const SeenEvent& e : log)
        if ((e.id == 208 || e.id == 209) && e.at == e.target)
            changes.push_back(e);
    ASSERT_EQ(2u, changes.size());
    // The window losing activation is told before the one gaining it.
    EXPECT_EQ(&second, changes[0].target);
    EXPECT_EQ(208, changes[0].id);
    EXPECT_EQ(&first, changes[1].target);
    EXPECT_EQ(209, changes[1].id);
    first.dispose();
    second.dispose();
}

TEST_F(FrameTest, TheRunningInstanceIsFoundByClassAndExactTitle)
{
    Recorder<Frame> frame(log, String(u"Ostrel"), 0);
    frame.show();
    // Created directly on the platform, with no Frame behind it. Its title equals the one searched
    // for below, so a match on title alone would wrongly find it.
    plat::createWindow(u"MAWTWindow", u"Other", plat::WINDOW_VISIBLE, 0, 0, 10, 10, 0, 0);
    EXPECT_TRUE(toolkit->activateRunningInstance(String(u"Ostrel"), false));
    EXPECT_FALSE(toolkit->activateRunningInstance(String(u"Ostre"), false));
    EXPECT_FALSE(toolkit->activateRunningInstance(String(u"Other"), true));  // not a frame
    Recorder<Frame> second(log, String(u"Second"), 0);
    second.show();
    pump();
    EXPECT_EQ(&second, toolkit->activeWindow);
    EXPECT_TRUE(toolkit->activateRunningInstance(String(u"Ostrel"), true));
    pump();
    EXPECT_EQ(&frame, toolkit->activeWindow);
    frame.setTitle(String(u"Renamed"));
    EXPECT_FALSE(toolkit->activateRunningInstance(String(u"Ostrel"), false));
    EXPECT_TRUE(toolkit->activateRunningInstance(String(u"Renamed"), false));
    frame.dispose();
    second.dispose();
}

TEST_F(FrameTest, AWindowOwnedByTheFrameIsAPopUpOnTheScreenThatDoesNotEndTheLoop)
{
    Recorder<Frame> frame(log, String(u"Ostrel"), 0);
    frame.show();
    Recorder<Window> popup(log, &frame);
    EXPECT_EQ(&frame, popup.getParent());
    EXPECT_FALSE(popup.isVisible());
    popup.setBounds(200, 300, 50, 40);
    popup.show();
    pump();
    plat::GdiRect r;
    ASSERT_TRUE(plat::getWindowRect(popup.getWindowHandle(), r));
    // The platform rectangle holds edges, not sizes: right is 200 + 50 and bottom is 300 + 40.
    EXPECT_EQ((plat::GdiRect{200, 300, 250, 340}), r);
    EXPECT_EQ(frame.getWindowHandle(), plat::getParent(popup.getWindowHandle()));
    EXPECT_EQ(1u, eventsOf(log, Event::WINDOW_OPENED, &popup).size());
    popup.dispose();
    EXPECT_EQ(1u, eventsOf(log, Event::WINDOW_CLOSED, &popup).size());
    plat::Message m;
    // An empty queue shows that closing the pop-up posted no quit. Running the loop here instead
    // would wait for a message that never comes.
    EXPECT_EQ(0, plat::peekMessage(m, 0, plat::PEEK_KEEP));  // no quit
    frame.dispose();
}

} // namespace
