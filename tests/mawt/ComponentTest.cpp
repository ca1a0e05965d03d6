// test-labels: threads
// Components in a frame under the message loop: stylus, keys, soft and hot keys as toolkit events on the right
// component, focus traversal, repaints and windows made by other threads, and the container rules.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "mawt/ComponentPeer.h"
#include "mawt/Container.h"
#include "mawt/FocusCycle.h"
#include "mawt/Frame.h"
#include "mawt/NativeTextField.h"
#include "mawt/Panel.h"
#include "mawt/Rectangle.h"
#include "mbase/Hashtable.h"
#include "platform/ui/Messages.h"
#include "support/ToolkitRuntime.h"

namespace {

using plat::InputEvent;

// The frame starts at the screen's origin, the panel at (10, 20) in it and inner at (5, 5) in the
// panel. So inner covers x 15 to 65 and y 25 to 55 on the screen, and a screen point becomes an
// inner point by subtracting (15, 25).
class ComponentTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        Rectangle bounds(0, 0, 480, 640);
        frame = new Recorder<Frame>(log, String(u"Ostrel"), 0, &bounds);
        panel = new Recorder<Panel>(log);
        panel->setBounds(10, 20, 200, 100);
        inner = new Recorder<Component>(log);
        inner->setBounds(5, 5, 50, 30);
        panel->add(inner);
        frame->add(panel);
    }
    void TearDown() override
    {
        // The frame is disposed of while its children still exist, and the base class is torn down
        // last. A test that adds a local component must remove it before returning, or the frame
        // would still point to a destroyed object here.
        frame->dispose();
        delete inner;
        delete panel;
        delete frame;
        ToolkitRuntimeTest::TearDown();
    }
    // Showing the frame queues messages and moves the focus. They are pumped and their events
    // dropped here, so that a test finds in the log just what it causes itself afterwards.
    void showFrame()
    {
        frame->show();
        pump();
        log.clear();
    }

    std::vector<SeenEvent> log;
    Recorder<Frame>* frame;
    Recorder<Panel>* panel;
    Recorder<Component>* inner;
};

TEST_F(ComponentTest, StylusPressDragAndReleaseReachTheComponentUnderThePointInItsCoordinates)
{
    showFrame();
    // The press at (25, 35) is (10, 10) in inner, and the move and release at (30, 40) are (15,
    // 15).
    plat::injectStylus(InputEvent::STYLUS_DOWN, 25, 35);
    plat::injectStylus(InputEvent::STYLUS_MOVE, 30, 40);
    plat::injectStylus(InputEvent::STYLUS_UP, 30, 40);
    pump();
    std::vector<SeenEvent> at = eventsOf(log, Event::MOUSE_DOWN, inner);
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(inner, at[0].target);
    EXPECT_EQ(10, at[0].x);
    EXPECT_EQ(10, at[0].y);
    EXPECT_EQ(1, at[0].clickCount);
    at = eventsOf(log, Event::MOUSE_DRAG, inner);
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(15, at[0].x);
    EXPECT_EQ(0, at[0].clickCount);
    at = eventsOf(log, Event::MOUSE_UP, inner);
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(15, at[0].y);
    EXPECT_EQ(0, at[0].modifiers);  // the left button adds no modifier
    // The unhandled event climbed to the panel, moved into its coordinates; containers keep their events.
    at = eventsOf(log, Event::MOUSE_DOWN, panel);
    ASSERT_EQ(1u, at.size());
    // The target stays inner while the event climbs; the recording component and the coordinates
    // change. The panel sees (10, 10) plus inner's offset (5, 5), which is (15, 15).
    EXPECT_EQ(inner, at[0].target);
    EXPECT_EQ(15, at[0].x);
    EXPECT_EQ(15, at[0].y);
    EXPECT_TRUE(eventsOf(log, Event::MOUSE_DOWN, frame).empty());
}

TEST_F(ComponentTest, ACapturedReleaseLeftOfAndAboveTheComponentIsNegative)
{
    showFrame();
    plat::injectStylus(InputEvent::STYLUS_DOWN, 25, 35);
    // The point has left inner, but the press there captured the stylus, so inner still gets the
    // drag and the release. Its coordinates are 2 - 15 = -13 and 3 - 25 = -22, and for the release
    // 1 - 15 = -14 and 2 - 25 = -23.
    plat::injectStylus(InputEvent::STYLUS_MOVE, 2, 3);
    plat::injectStylus(InputEvent::STYLUS_UP, 1, 2);
    pump();
    std::vector<SeenEvent> drag = eventsOf(log, Event::MOUSE_DRAG, inner);
    ASSERT_EQ(1u, drag.size());
    EXPECT_EQ(-13, drag[0].x);
    EXPECT_EQ(-22, drag[0].y);
    std::vector<SeenEvent> up = eventsOf(log, Event::MOUSE_UP, inner);
    ASSERT_EQ(1u, up.size());
    EXPECT_EQ(-14, up[0].x);
    EXPECT_EQ(-23, up[0].y);
}

TEST_F(ComponentTest, ADoubleClickIsASecondPressWithClickCountTwo)
{
    showFrame();
    tap(25, 35);
    // A gap of 300 on the test clock still makes a double click, even with the point moved by one
    // pixel; a gap of 600 starts again at one.
    plat::TestClock::advance(300);
    tap(26, 36);
    plat::TestClock::advance(600);
    tap(26, 36);  // too late for a double click
    std::vector<int> seen;
    for (const SeenEvent& e : log)
        if (e.at == inner && (e.id == Event::MOUSE_DOWN || e.id == Event::MOUSE_UP))
            seen.push_back(e.id * 10 + e.clickCount);
    // The id times ten plus the click count: 5011 is a press with count 1, 5012 the second press
    // of a double click, and 5021 a release. The release after the double press also carries count
    // 1.
    EXPECT_EQ((std::vector<int>{5011, 5021, 5012, 5021, 5011, 5021}), seen);
}

TEST_F(ComponentTest, KeysReachTheFocusedComponentWithMappedKeysAndModifiers)
{
    showFrame();
    inner->requestFocus();
    EXPECT_EQ(inner, toolkit->focused);
    log.clear();
    press('A', InputEvent::SHIFT);
    press(plat::KEY_LEFT);
    std::vector<SeenEvent> down = eventsOf(log, Event::KEY_PRESSED, inner);
    ASSERT_EQ(2u, down.size());
    EXPECT_EQ('A', down[0].nativeKey);
    EXPECT_EQ('A', down[0].key);
    EXPECT_EQ(Event::SHIFT_MASK, down[0].modifiers);
    EXPECT_FALSE(down[0].consumed);
    // The event keeps both numbers: the native key 37 as it came from the platform, and the
    // toolkit's key 1006 that mapKey gives for it.
    EXPECT_EQ(37, down[1].nativeKey);
    EXPECT_EQ(1006, down[1].key);
    std::vector<SeenEvent> typed = eventsOf(log, Event::KEY_TYPED, inner);
    // Two keys were pressed but one was typed: the arrow key gives no character. A typed event has
    // its character in nativeKey and leaves key at 0.
    ASSERT_EQ(1u, typed.size());
    EXPECT_EQ('A', typed[0].nativeKey);
    EXPECT_EQ(0, typed[0].key);
    EXPECT_EQ(2u, eventsOf(log, Event::KEY_RELEASED, inner).size());
}

TEST_F(ComponentTest, KeyMappingTable)
{
    const int pairs[][2] = {{8, 8},       {13, 13},     {19, 1024},  {20, 1022},  {27, 27},   {33, 1002},
                            {34, 1003},   {35, 1001},   {36, 1000},  {37, 1006},  {38, 1004}, {39, 1007},
                            {40, 1005},   {42, 1020},   {45, 1025},  {46, 127},   {112, 1008}, {123, 1019},
                            {134, 167},   {144, 1023},  {145, 1021}, {9, 9},      {65, 65},
                            // Hyphen, keypad minus and keypad plus give the characters the widgets zoom with.
                            {0xBD, '-'},  {0x6D, '-'},  {0x6B, '+'}, {'+', '+'},  {0xBB, 0xBB}};
    // The left number is the native key, the right one the toolkit's key. Keys without a mapping
    // of their own, such as 9, 65 and 0xBB, come back unchanged.
    for (const auto& p : pairs)
        EXPECT_EQ(p[1], ComponentPeer::mapKey(p[0])) << p[0];
}

TEST_F(ComponentTest, SoftKeysReachTheFrameAsKeyReleases)
{
    showFrame();
    plat::injectSoftKey(1);
    plat::injectSoftKey(2);
    pump();
    std::vector<SeenEvent> up = eventsOf(log, Event::KEY_RELEASED, frame);
    ASSERT_EQ(2u, up.size());
    // Soft keys 1 and 2 become 1103 and 1104. The number has no native counterpart to keep, so
    // nativeKey repeats the toolkit's key.
    EXPECT_EQ(1103, up[0].key);
    EXPECT_EQ(1103, up[0].nativeKey);
    EXPECT_EQ(1104, up[1].key);
}

TEST_F(ComponentTest, AHotKeyOtherThanEscapeLeavesTheFocusAlone)
{
    showFrame();
    inner->requestFocus();
    // The hot key belongs to the frame's window while inner has the focus, so handling it must not
    // pull the focus to the frame.
    ASSERT_TRUE(plat::registerHotKey(frame->getWindowHandle(), 7, 0, 'Q'));
    log.clear();
    plat::injectKey('Q', true);
    pump();
    EXPECT_EQ(inner, toolkit->focused);
    EXPECT_TRUE(eventsOf(log, Event::LOST_FOCUS).empty());
    EXPECT_TRUE(eventsOf(log, Event::GOT_FOCUS).empty());
}

TEST_F(ComponentTest, TheEscapeHotKeyBecomesTheReleaseOfTheEraseKey)
{
    showFrame();
    inner->requestFocus();
    ASSERT_TRUE(plat::registerHotKey(frame->getWindowHandle(), 7, 0, plat::KEY_ESCAPE));
    log.clear();
    plat::injectKey(plat::KEY_ESCAPE, true);
    pump();
    // The hot key was registered for the frame's window, yet the release goes to the focused
    // component. It comes alone, with native key 8 and no press before it, so a handler that waits
    // for a press would miss it.
    std::vector<SeenEvent> up = eventsOf(log, Event::KEY_RELEASED, inner);
    ASSERT_EQ(1u, up.size());
    EXPECT_EQ(8, up[0].nativeKey);
    EXPECT_TRUE(eventsOf(log, Event::KEY_PRESSED).empty());
}

TEST_F(ComponentTest, HoverGivesExitOnTheFirstThenEnterOnTheSecond)
{
    showFrame();
    plat::injectStylus(InputEvent::STYLUS_MOVE, 25, 35);  // inner
    // The point (12, 22) lies inside the panel, which starts at (10, 20), but outside inner, which
    // starts at (15, 25).
    plat::injectStylus(InputEvent::STYLUS_MOVE, 12, 22);  // the panel around it
    plat::injectStylus(InputEvent::STYLUS_MOVE, 500, 700);  // off every window
    pump();
    std::vector<int> seen;
    for (const SeenEvent& e : log)
        if ((e.id == Event::MOUSE_ENTER || e.id == Event::MOUSE_EXIT) && e.at == e.target)
            seen.push_back(e.id * 10 + (e.target == inner ? 1 : e.target == panel ? 2 : 3));
    // The last digit names the component, 1 for inner and 2 for the panel; 504 is enter and 505
    // exit. Inner is left before the panel is entered, and leaving every window still gives the
    // panel its exit.
    EXPECT_EQ((std::vector<int>{5041, 5051, 5042, 5052}), seen);
}

TEST_F(ComponentTest, RepaintsAskedByOtherThreadsPaintOnTheUIThread)
{
    inner->fill.setRGB(0xFF0000);
    showFrame();
    // Showing the frame has already painted inner, so the test counts from here.
    int before = inner->paints;
    // The worker has ended before the messages are pumped, so the paint that follows has to come
    // from the request it left behind.
    std::thread([this] { inner->repaint(); }).join();
    pump();
    EXPECT_EQ(before + 1, inner->paints);
    EXPECT_EQ(Thread::currentThreadID(), inner->paintThread);
    // The point (20, 30) lies inside inner, so it shows the fill colour and not the panel's.
    EXPECT_EQ(plat::makeColorRef(255, 0, 0), pixel(20, 30));
}

TEST_F(ComponentTest, WindowsMadeOffTheUIThreadGetTheirMessagesOnTheUIThread)
{
    showFrame();
    std::vector<SeenEvent> other;
    Recorder<Component> late(other);
    late.fill.setRGB(0x00FF00);
    late.setBounds(300, 300, 40, 40);
    std::thread([&] {
        frame->add(&late);
        late.setBounds(310, 320, 40, 40);
    }).join();
    // The window exists as soon as add returns on the worker, before this thread has pumped
    // anything. Its new bounds and its painting take effect with the messages below.
    ASSERT_NE(0u, late.getWindowHandle());
    pump();
    plat::GdiRect r;
    ASSERT_TRUE(plat::getWindowRect(late.getWindowHandle(), r));
    EXPECT_EQ(310, r.left);
    EXPECT_EQ(320, r.top);
    EXPECT_TRUE(plat::isWindowVisible(late.getWindowHandle()));
    EXPECT_EQ(Thread::currentThreadID(), late.paintThread);
    EXPECT_EQ(plat::makeColorRef(0, 255, 0), pixel(315, 325));
    // The component lives on this test's stack and has to leave the frame before it is destroyed.
    frame->remove(&late);
}

// Call-backs and texts waiting for a window that goes before they arrive go with it.
TEST_F(ComponentTest, WhatWaitsForAWindowIsFreedWithTheWindow)
{
    auto* field = new NativeTextField(String(u"old"), 10);
    field->setBounds(10, 10, 100, 20);
    panel->add(field);
    showFrame();
    const int before = toolkit->waitingCount();
    std::thread([&] {
        // Three things are now queued: a call-back for inner, and a text and a font for the field.
        // The worker has no part in delivering them, as that happens when this thread pumps.
        toolkit->invokeLater(inner, [](MWORD) {}, 0);
        field->setText(String(u"new"));
        field->setFont(Font(u"sans", 1, 20, 0, false));
    }).join();
    EXPECT_EQ(before + 3, toolkit->waitingCount());
    panel->remove(field);
    panel->remove(inner);
    // The count falls back with the removal itself, before any pumping. The pump that follows must
    // cope with messages whose waiting data is already gone.
    EXPECT_EQ(before, toolkit->waitingCount());
    pump();
    delete field;
}

// Only a paint message sent on the UI thread hands a context; posted paint and control-colour messages carry none.
TEST_F(ComponentTest, PostedPaintAndColourMessagesCarryNoContext)
{
    auto* field = new NativeTextField(String(u"text"), 10);
    field->setBounds(10, 10, 100, 20);
    field->setBackground(Color(200, 0, 0, 0));
    panel->add(field);
    showFrame();
    const int paints = inner->paints;
    inner->repaint();
    // The value 0x10 stands where a sent message has its context. It is not one, so the handler
    // must not draw through it and has to obtain its own.
    plat::postMessage(inner->getWindowHandle(), plat::MSG_PAINT, 0x10, 0);
    // The colour message goes to the field's parent, with the field's window as the second
    // parameter.
    plat::postMessage(panel->getWindowHandle(), plat::MSG_CTLCOLOREDIT, 0x10, (MWORD)field->getWindowHandle());
    pump();
    EXPECT_LT(paints, inner->paints);
    plat::GdiRect none;
    // No area is left waiting for paint, so the posted message did not leave inner asking to be
    // painted again and again.
    EXPECT_FALSE(plat::getUpdateRect(inner->getWindowHandle(), none));
    panel->remove(field);
    delete field;
}

TEST_F(ComponentTest, BoundsAndVisibilityFromAWorkerApplyTheLatestState)
{
    showFrame();
    std::thread([this] {
        inner->setBounds(1, 1, 10, 10);
        inner->setBounds(2, 3, 20, 20);
        inner->hide();
        inner->show();
    }).join();
    plat::GdiRect r;
    plat::getWindowRect(inner->getWindowHandle(), r);
    EXPECT_EQ(15, r.left);  // not moved yet
    // The four calls on the worker have left one message apiece, and the window has not changed
    // until they are pumped.
    EXPECT_EQ(4, plat::pendingMessageCount());
    pump();
    plat::getWindowRect(inner->getWindowHandle(), r);
    // The panel's origin (10, 20) plus (2, 3) gives the corner (12, 23), and the size of 20 gives
    // (32, 43). The first bounds, (1, 1, 10, 10), do not survive.
    EXPECT_EQ((plat::GdiRect{12, 23, 32, 43}), r);
    EXPECT_TRUE(plat::isWindowVisible(inner->getWindowHandle()));
}

TEST_F(ComponentTest, TabMovesTheFocusForwardAndBackWithoutWrapping)
{
    Recorder<Component> a(log), b(log), d(log), e(log);
    Recorder<Panel> box(log);
    a.setBounds(0, 200, 10, 10);
    b.setBounds(20, 200, 10, 10);
    box.setBounds(0, 300, 100, 100);
    d.setBounds(0, 0, 10, 10);
    e.setBounds(20, 0, 10, 10);
    frame->add(&a);
    frame->add(&b);
    box.add(&d);
    box.add(&e);
    frame->add(&box);
    // Without the panel, inner is no stop in the traversal, which leaves a, b and the box's
    // children d and e. TearDown deletes the panel through its own pointer, so it need not be put
    // back.
    frame->remove(panel);
    showFrame();
    a.requestFocus();
    std::vector<Component*> order;
    for (int i = 0; i < 4; i++) {
        press(plat::KEY_TAB);
        order.push_back(toolkit->focused);
    }
    // From a the focus goes to b, then into the box to d and e, skipping the box itself. The
    // fourth Tab finds nothing after e and leaves the focus there.
    EXPECT_EQ((std::vector<Component*>{&b, &d, &e, &e}), order);  // no wrap at the end
    a.requestFocus();
    press(plat::KEY_TAB, InputEvent::SHIFT);
    EXPECT_EQ(&a, toolkit->focused);  // nor at the start
    // Shift+Tab into a panel of several gives its first child, not its last.
    Recorder<Component> f(log);
    f.setBounds(0, 500, 10, 10);
    frame->add(&f);
    f.requestFocus();
    press(plat::KEY_TAB, InputEvent::SHIFT);
    EXPECT_EQ(&d, toolkit->focused);
    frame->remove(&f);
    frame->remove(&box);
    frame->remove(&a);
    frame->remove(&b);
    box.remove(&d);
    box.remove(&e);
}

TEST_F(ComponentTest, FocusGoesToTheWindowsFocusOwnerOrItsFirstFocusableComponent)
{
    showFrame();
    // Activation gave the frame the native focus; the frame passed it to its first focusable component.
    EXPECT_EQ(inner, toolkit->focused);
    // The focus is held in two places: the toolkit knows the focused component, and the window's
    // focus cycle remembers its owner. Both must name inner.
    EXPECT_EQ(inner, frame->focusCycle->owner);
    EXPECT_EQ(frame, toolkit->activeWindow);
    EXPECT_EQ(inner, frame->getFocusedComponent());
}

TEST_F(ComponentTest, AnExceptionEscapingAHandlerEndsTheLoop)
{
    struct Throwing : Component {
        bool keyDown(Event&) override { throw std::runtime_error("handler fault"); }
    } bad;
    bad.setBounds(300, 300, 10, 10);
    frame->add(&bad);
    showFrame();
    bad.requestFocus();
    plat::injectKey('A', true);
    plat::injectSoftKey(1);  // queued behind the fault, never handled
    // The loop itself is run here instead of pump, because the catching and logging under test
    // belong to runApplication. It returns because of the fault.
    toolkit->runApplication();
    EXPECT_TRUE(eventsOf(log, Event::KEY_RELEASED, frame).empty());
    // The logged text has two spaces before the function's name, and the search needs them both.
    EXPECT_NE(std::string::npos, logText().find("Unhandled exception in  Toolkit::runApplication()"));
    frame->remove(&bad);
}

TEST_F(ComponentTest, ComponentRulesWithoutAWindow)
{
    Recorder<Component> alone(log);
    Event tab(&alone, 0, Event::KEY_PRESSED, 0, 0, 9, 9, 0);
    // The event is a Tab press, with 9 as native and mapped key. A component without a container
    // has nowhere to move the focus, but the key still counts as handled.
    EXPECT_TRUE(alone.postEvent(tab));  // consumed, nothing moves
    Event other(inner, Event::GOT_FOCUS, nullptr);
    panel->focusCycle = nullptr;
    Component* ownerBefore = frame->focusCycle->owner;
    // With no focus cycle to record the owner in, the panel reports the event as unhandled and
    // leaves the frame's owner alone.
    EXPECT_FALSE(static_cast<Component*>(panel)->gotFocus(other, nullptr));
    EXPECT_EQ(ownerBefore, frame->focusCycle->owner);
    alone.setForeground(Color(1, 2, 3, 0));
    EXPECT_EQ(Color(1, 2, 3, 0).value, alone.getForeground()->value);
    EXPECT_EQ(nullptr, alone.getGraphics());
    EXPECT_EQ(0x000100u, alone.getBackground()->value);  // the "unset" marker
}

// A worker takes a component out of its container and puts it back, round after round, while this thread posts
// events through it: each event goes on to the container the component had when it looked, or stops there.
TEST_F(ComponentTest, EventsPostedWhileAWorkerMovesTheComponentInAndOutOfItsContainer)
{
    Recorder<Panel> holder(log);
    // The holder takes key releases, so postEvent returns true when the event reached it and false
    // when moving had no container at that moment.
    holder.takes = {Event::KEY_RELEASED};
    Recorder<Component> moving(log);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) {
            holder.remove(&moving);
            holder.add(&moving);
        }
    });
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
        Event event(&moving, 0, Event::KEY_RELEASED, 0, 0, 65, 65, 0);
        taken += moving.postEvent(event) ? 1 : 0;
    }
    stop = true;
    worker.join();
    // A round of the worker ends with add, so moving is normally still in the holder and must come
    // out before both are destroyed. If the worker never ran a round, removing a component that is
    // not a child does nothing. Joining first keeps the worker from putting it back.
    holder.remove(&moving);
    int reached = 0;
    for (const SeenEvent& seen : log)
        reached += seen.at == &holder ? 1 : 0;
    // How many events are taken depends on the timing, so no fixed number can be expected, just
    // that both counts agree.
    EXPECT_EQ(taken, reached) << "an event is taken only by the container it reached";
}

TEST_F(ComponentTest, InsertingOutsideTheRangeAppends)
{
    Recorder<Component> a(log), b(log);
    // The panel already holds inner, so index 5 is past the end and a goes to place 1. A negative
    // index is treated alike, not as the front, and b goes to place 2.
    panel->insert(&a, 5);
    panel->insert(&b, -5);
    ASSERT_EQ(3, panel->getComponentCount());
    EXPECT_EQ(&a, panel->getComponent(1));
    EXPECT_EQ(&b, panel->getComponent(2));
    // Inserting a present child moves it and adds no second entry: the order is now b, inner, a.
    panel->insert(&b, 0);
    EXPECT_EQ(&b, panel->getComponent(0));
    panel->remove(&a);
    panel->remove(&b);
    Recorder<Component> stranger(log);
    panel->remove(&stranger);  // not a child: nothing
    EXPECT_EQ(1, panel->getComponentCount());
}

// The index counts the children as they are before the child leaves its old place: an index past the children
// once it has left appends, as any index past the children does.
TEST_F(ComponentTest, InsertingAChildAgainAtTheCountMovesItToTheEnd)
{
    Recorder<Component> a(log), b(log);
    panel->add(&a);
    panel->add(&b);
    showFrame();
    // The index is 3. Once inner has left place 0 two children remain, so 3 is past the end and
    // the order becomes a, b, inner.
    panel->insert(inner, panel->getComponentCount());
    ASSERT_EQ(3, panel->getComponentCount());
    EXPECT_EQ(&a, panel->getComponent(0));
    EXPECT_EQ(&b, panel->getComponent(1));
    EXPECT_EQ(inner, panel->getComponent(2));
    EXPECT_EQ(panel->getWindowHandle(), plat::getParent(inner->getWindowHandle()));
    // Taking a out leaves b and inner, and index 2 then appends it, giving b, inner, a.
    panel->insert(&a, 2);
    EXPECT_EQ(&a, panel->getComponent(2));
    EXPECT_EQ(inner, panel->getComponent(1));
    panel->remove(&a);
    panel->remove(&b);
}

TEST_F(ComponentTest, MovingAShownComponentToAnotherContainerGivesItANewWindow)
{
    Recorder<Panel> second(log);
    second.setBounds(250, 20, 200, 100);
    frame->add(&second);
    showFrame();
    plat::WindowHandle before = inner->getWindowHandle();
    second.add(inner);
    // The old window is destroyed, not given a new parent, so a handle kept from before the move
    // is stale. The toolkit's lookup must forget it and find the component by its new one.
    EXPECT_FALSE(plat::isWindow(before));
    ASSERT_NE(0u, inner->getWindowHandle());
    EXPECT_EQ(second.getWindowHandle(), plat::getParent(inner->getWindowHandle()));
    EXPECT_EQ(inner, toolkit->findComponent(inner->getWindowHandle()));
    EXPECT_EQ(nullptr, toolkit->findComponent(before));
    // The second panel is local to this test, so it leaves the frame and gives inner back to the
    // fixture's panel.
    frame->remove(&second);
    second.remove(inner);
    panel->add(inner);
}

TEST_F(ComponentTest, AddingAContainerToItsOwnDescendantIsAnInternalError)
{
    // The frame already contains the panel, so this would close a circle in the tree. The
    // statement runs in a child process, which leaves the fixture's log and tree untouched; the
    // child must exit with 3 and write "false" to its error output.
    EXPECT_EXIT(
        {
            Log::setLog(nullptr);
            panel->add(frame);
        },
        ::testing::ExitedWithCode(3), "false");
}

TEST_F(ComponentTest, AnUnhandledKeyReleaseIsConsumedByTheContainer)
{
    Event release(inner, 0, Event::KEY_RELEASED, 0, 0, 65, 65, Event::SHIFT_MASK);
    // The event is posted straight to the panel. Shift does not stop the container from consuming
    // a release, but Control does, and that event is reported as unhandled.
    EXPECT_TRUE(panel->postEvent(release));
    Event withControl(inner, 0, Event::KEY_RELEASED, 0, 0, 65, 65, Event::CTRL_MASK);
    EXPECT_FALSE(panel->postEvent(withControl));
}

TEST_F(ComponentTest, APaintMessageWithNothingToPaintAnswersZero)
{
    showFrame();
    plat::WindowHandle w = inner->getWindowHandle();
    plat::GdiRect none;
    ASSERT_FALSE(plat::getUpdateRect(w, none));
    EXPECT_EQ(0, plat::sendMessage(w, plat::MSG_PAINT, 0, 0));
}

TEST_F(ComponentTest, ADisabledComponentGetsNoStylusAndItsContainerDoes)
{
    inner->disable();
    showFrame();
    EXPECT_FALSE(plat::isWindowEnabled(inner->getWindowHandle()));
    tap(25, 35);
    EXPECT_TRUE(eventsOf(log, Event::MOUSE_DOWN, inner).empty());
    std::vector<SeenEvent> down = eventsOf(log, Event::MOUSE_DOWN, panel);
    ASSERT_EQ(1u, down.size());
    // The target is the panel, so the press began there; it did not climb from the disabled child
    // as an unhandled event would.
    EXPECT_EQ(panel, down[0].target);
    inner->enable();
    tap(25, 35);
    EXPECT_EQ(1u, eventsOf(log, Event::MOUSE_DOWN, inner).size());
}

// Two components whose addresses share their low 32 bits (4 GiB apart) hash alike; they stay two components, and
// a table keyed by components keeps an entry for each.
TEST(ComponentIdentityTest, ComponentsWithTheSameHashAreStillDifferent)
{
    struct SameLowBits : Component {
        // A fixed hash forces the collision without needing two objects at such distant addresses.
        // Equality then has to rest on identity.
        int hashCode() const override { return 0x1234; }
    };
    SameLowBits first, second;
    EXPECT_TRUE(first.equals(&first));
    EXPECT_FALSE(first.equals(&second));
    EXPECT_FALSE(second.equals(&first));
    Hashtable owners(8, 1.5);
    Component firstOwner, secondOwner;
    owners.put(&first, &firstOwner, false, false);
    owners.put(&second, &secondOwner, false, false);
    // Two entries show that the second put did not overwrite the first on the equal hash.
    EXPECT_EQ(2, owners.size());
    EXPECT_EQ(&firstOwner, owners.get(&first));
    EXPECT_EQ(&secondOwner, owners.get(&second));
}

} // namespace
