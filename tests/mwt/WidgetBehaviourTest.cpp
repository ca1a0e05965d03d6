
// Widget behaviour in the root skin panel: anchored layout, sliding, hit tests and layered pointer dispatch with
// hover, highlight and capture, keyboard focus and its travel, tooltips, soft keys and events posted to the
// panel's thread and to the UI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mwt/Skin.h"
#include "mawt/NativeTextField.h"
#include "mbase/Monitor.h"
#include "mbase/System.h"
#include "mwt/ToolTipPanel.h"
#include "platform/os/Clock.h"
#include "support/SiblingRemover.h"
#include "support/SkinAppRuntime.h"
#include "support/StepCounter.h"
#include "support/TestClockDriver.h"
#include "support/Within.h"

namespace {

class WidgetBehaviourTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        openApp();
        label = static_cast<TestLabel*>(child("LABEL"));
        ok = child("OK");
    }
    void TearDown() override
    {
        for (MWTComponent* w : made)
            delete w;
        SkinAppRuntimeTest::TearDown();
    }
    // A visible widget in layer 1 that shares its parent's skin, added to parent with the home rectangle and
    // anchors.
    template <class Widget = TestLabel>
    Widget* add(MWTComponent* parent, int x, int y, int w, int h, int hAnchor = 0, int vAnchor = 0)
    {
        Widget* c = new Widget;
        made.push_back(c);
        c->home.set(x, y, w, h);
        c->setHAnchor(hAnchor);
        c->setVAnchor(vAnchor);
        c->setLayer(1);
        String shared(u"#none");
        c->initSkin(parent, &shared);
        parent->addChild(c, -1);
        c->setVisible(true);
        return c;
    }
    // A label in layer 1 added to box at (20, 5), 100 x 30, shown sliding in from the left.
    TestLabel* addSliding(MWTComponent* box)
    {
        TestLabel* side = new TestLabel;
        made.push_back(side);
        side->skinRP = panel;
        side->setLayer(1);
        side->home.set(20, 5, 100, 30);
        side->setSlideX(1);
        box->addChild(side, -1);
        side->setVisible(true);
        return side;
    }
    // Hands an event to the panel as its peer does (on this, the UI thread).
    bool send(int id, int x, int y, int key = 0, int modifiers = 0, int64_t when = 0)
    {
        Event e(static_cast<Component*>(panel), when ? when : System::currentTimeMillis(), id, x, y, 0, key, modifiers);
        return panel->handleEvent(e);
    }
    // Stylus press and release at a point of the panel, injected into the window system.
    void tapAt(int x, int y)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        tap(r.left + x, r.top + y);
    }
    int count(TestLabel* w, int id) { return (int)w->seenOf(id).size(); }

    TestLabel* label = nullptr;
    MWTComponent* ok = nullptr;
    std::vector<MWTComponent*> made;
};

TEST_F(WidgetBehaviourTest, AnchorsPlaceChildrenInTheParent)
{
    MWTComponent* box = add(top, 0, 0, 10, 10);
    struct Row {
        const char* what;
        int h, v;
        int home[4];
        int current[4];
        int want[4];
    };
    const Row rows[] = {
        {"home as given", 0, 0, {5, 6, 7, 8}, {0, 0, 0, 0}, {5, 6, 7, 8}},
        {"centred", 1, 1, {20, 10, 40, 20}, {0, 0, 0, 0}, {110, 155, 40, 20}},
        {"centred, truncated towards zero", 1, 0, {-301, 0, 40, 1}, {0, 0, 0, 0}, {-50, 0, 40, 1}},
        {"from the right and bottom", 2, 2, {50, 60, 20, 10}, {0, 0, 0, 0}, {190, 260, 20, 10}},
        {"margins", 3, 3, {10, 20, 20, 30}, {0, 0, 0, 0}, {10, 20, 210, 270}},
        {"current place, home size", 4, 4, {1, 2, 3, 4}, {30, 40, 50, 60}, {30, 40, 3, 4}},
        {"current place and size", 5, 5, {1, 2, 3, 4}, {30, 40, 50, 60}, {30, 40, 50, 60}},
        {"32 below home, current height", 0, 6, {1, 10, 3, 4}, {30, 40, 50, 60}, {1, 42, 3, 60}},
    };
    for (const Row& row : rows) {
        TestLabel* c = add(box, row.home[0], row.home[1], row.home[2], row.home[3], row.h, row.v);
        c->bounds.set(row.current[0], row.current[1], row.current[2], row.current[3]);
        box->setBounds(0, 0, 240, 320);
        EXPECT_EQ((std::vector<int>(row.want, row.want + 4)),
                  (std::vector<int>{c->bounds.x, c->bounds.y, c->bounds.width, c->bounds.height}))
            << row.what;
        box->removeChild(c);
    }
}

TEST_F(WidgetBehaviourTest, ASlidingWidgetComesInFromTheLeftInFifths)
{
    panel->lock();
    TestLabel* box = add(top, 0, 0, 240, 320);
    box->setBounds(0, 0, 240, 320);
    TestLabel* side = addSliding(box);
    EXPECT_TRUE(side->isSliding());
    EXPECT_EQ(-100, side->bounds.x);
    EXPECT_EQ(20, side->targetX);
    // The own layout leaves a sliding child where it is; an explicit size places it.
    box->layout(-1, -1);
    EXPECT_EQ(-100, side->bounds.x);
    std::vector<int> steps;
    for (int i = 0; i < 40 && side->isSliding(); ++i) {
        top->animate(panel);
        steps.push_back(side->bounds.x);
    }
    panel->unlock();
    const std::vector<int> want = {-76, -57, -42, -30, -20, -12, -6, -1, 3, 6, 8, 10, 12, 13, 14,
                                   15, 16, 17, 18, 19, 20, 20};
    EXPECT_EQ(want, steps);
    EXPECT_FALSE(side->isSliding());
    // Another panel's call does nothing.
    side->setVisible(false);
    int x = side->bounds.x;
    side->animate(nullptr);
    EXPECT_EQ(x, side->bounds.x);
    box->layout(240, 320);
    EXPECT_TRUE(side->isSliding());
}

// A widget ending its slide tells the panel that the pointer moved, so that what now lies under the pointer hears
// it; the widget there may answer by taking children out of the parent that is walking them in that step. The walk
// goes on with the children still there, each once, and never reaches past them or one taken out.
TEST_F(WidgetBehaviourTest, ChildrenTakenOutWhenASiblingEndsItsSlideLeaveTheWalkOverTheRest)
{
    struct Row {
        const char* what;
        // Which of the three still children (0 to 2) and the sliding one (3) go.
        std::vector<int> doomed;
    };
    const Row rows[] = {
        {"one still child", {1}},
        {"every still child", {0, 1, 2}},
        {"the sliding child and the one before it", {2, 3}},
        {"every child", {0, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        panel->lock();
        MWTComponent* box = add(top, 0, 0, 240, 320);
        box->setBounds(0, 0, 240, 320);
        std::vector<StepCounter*> still;
        for (int i = 0; i < 3; ++i)
            still.push_back(add<StepCounter>(box, 10 * i, 100, 10, 10));
        TestLabel* side = addSliding(box);
        SiblingRemover* remover = add<SiblingRemover>(top, 200, 290, 20, 20);
        remover->setLayer(2);
        panel->unlock();
        // The pointer rests on the remover while the side slides in.
        send(Event::MOUSE_MOVE, 205, 295);
        panel->lock();
        for (int i : row.doomed)
            remover->doomed.push_back(i < 3 ? static_cast<MWTComponent*>(still[i]) : side);
        panel->unlock();
        int steps = 0;
        for (; steps < 40 && side->isSliding(); ++steps)
            fireTrigger();
        EXPECT_FALSE(side->isSliding());
        EXPECT_TRUE(remover->doomed.empty());
        for (int i = 0; i < 3; ++i) {
            const bool gone = std::count(row.doomed.begin(), row.doomed.end(), i) > 0;
            EXPECT_EQ(gone ? nullptr : box, still[i]->parent) << i;
            // A child taken out in the last step was never walked to in it.
            EXPECT_EQ(gone ? steps - 1 : steps, still[i]->steps) << i;
        }
        panel->lock();
        top->removeChild(remover);
        top->removeChild(box);
        panel->unlock();
    }
}

TEST_F(WidgetBehaviourTest, TransparentPixelsPassTheClickToWhatLiesBelow)
{
    // OK (10, 10) is red at 4..11 and transparent around it.
    tapAt(10 + 1, 10 + 1);
    ASSERT_EQ(1, count(top, Event::MOUSE_DOWN));
    EXPECT_EQ(11, top->seenOf(Event::MOUSE_DOWN)[0].x);
    EXPECT_FALSE(ok->isPressed());
    EXPECT_TRUE(ok->contains(6, 6));
    EXPECT_FALSE(ok->contains(1, 1));
    EXPECT_FALSE(ok->contains(16, 6));
    tapAt(10 + 6, 10 + 6);
    EXPECT_EQ(1, count(top, Event::MOUSE_DOWN));
    // The highlight follows the hover chain.
    EXPECT_EQ(ok, top->hoverChild);
    EXPECT_TRUE(ok->isPressed());
    tapAt(label->bounds.x + 3, label->bounds.y + 3);
    EXPECT_FALSE(ok->isPressed());
    EXPECT_EQ(1, count(label, Event::MOUSE_DOWN));
    EXPECT_EQ(1, count(label, Event::MOUSE_UP));
    EXPECT_EQ(1, count(label, Event::MOUSE_ENTER));
    EXPECT_EQ(3, label->seenOf(Event::MOUSE_DOWN)[0].x);
}

TEST_F(WidgetBehaviourTest, ACapturingWidgetKeepsThePointerAndCaptureTwoHidesItsChildren)
{
    send(Event::MOUSE_DOWN, label->bounds.x + 3, label->bounds.y + 3);
    label->captureState = 1;
    send(Event::MOUSE_UP, 230, 280);
    ASSERT_EQ(1, count(label, Event::MOUSE_UP));
    EXPECT_EQ(230 - label->bounds.x, label->seenOf(Event::MOUSE_UP)[0].x);
    EXPECT_EQ(0, count(top, Event::MOUSE_UP));
    label->captureState = 0;

    TestLabel* inner = add(label, 2, 2, 10, 10);
    label->captureState = 2;
    send(Event::MOUSE_DOWN, label->bounds.x + 4, label->bounds.y + 4);
    EXPECT_EQ(0, count(inner, Event::MOUSE_DOWN));
    EXPECT_EQ(2, count(label, Event::MOUSE_DOWN));
    label->captureState = 0;
    send(Event::MOUSE_DOWN, label->bounds.x + 4, label->bounds.y + 4);
    EXPECT_EQ(1, count(inner, Event::MOUSE_DOWN));
}

TEST_F(WidgetBehaviourTest, AClickMovesTheFocusToTheNearestFocusableWidget)
{
    top->flags |= MWTComponent::FOCUSABLE;
    send(Event::MOUSE_DOWN, label->bounds.x + 3, label->bounds.y + 3);
    EXPECT_EQ(top, panel->focusOwner);
    EXPECT_EQ(1, count(top, Event::GOT_FOCUS));
    label->flags |= MWTComponent::FOCUSABLE;
    send(Event::MOUSE_DOWN, label->bounds.x + 3, label->bounds.y + 3);
    EXPECT_EQ(label, panel->focusOwner);
    EXPECT_EQ(1, count(top, Event::LOST_FOCUS));
    // Neither the clicked widget nor its parents can take it: the owner hears it lost and gained again.
    top->flags &= ~MWTComponent::FOCUSABLE;
    TestLabel* plain = add(top, 0, 300, 50, 10);
    plain->setBounds(0, 250, 50, 10);
    send(Event::MOUSE_DOWN, 5, 255);
    EXPECT_EQ(label, panel->focusOwner);
    EXPECT_EQ(2, count(label, Event::GOT_FOCUS));
    EXPECT_EQ(1, count(label, Event::LOST_FOCUS));
    // Hiding the owner hands the focus to its parent when the parent takes it.
    top->flags |= MWTComponent::FOCUSABLE;
    label->setVisible(false);
    EXPECT_EQ(top, panel->focusOwner);
}

TEST_F(WidgetBehaviourTest, TabMovesTheFocusAroundAndShiftTabBack)
{
    TestLabel* box = add(top, 0, 200, 200, 50);
    box->setBounds(0, 200, 200, 50);
    TestLabel* a = add(box, 0, 0, 10, 10);
    TestLabel* b = add(box, 20, 0, 10, 10);
    TestLabel* c = add(box, 40, 0, 10, 10);
    for (TestLabel* w : {a, b, c})
        w->flags |= MWTComponent::FOCUSABLE;
    b->setDisabled(true);
    EXPECT_TRUE(c->requestFocus());
    EXPECT_TRUE(send(Event::KEY_PRESSED, 0, 0, 9));
    EXPECT_EQ(a, panel->focusOwner);
    EXPECT_TRUE(send(Event::KEY_PRESSED, 0, 0, 9, Event::SHIFT_MASK));
    EXPECT_EQ(c, panel->focusOwner);  // b is disabled and skipped
    b->setDisabled(false);
    // The arrow keys move it only with "CURSORFOCUS".
    send(Event::KEY_PRESSED, 0, 0, 1005);
    EXPECT_EQ(c, panel->focusOwner);
    box->flags |= MWTComponent::CURSOR_FOCUS;
    send(Event::KEY_PRESSED, 0, 0, 1004);
    EXPECT_EQ(b, panel->focusOwner);
    EXPECT_EQ(1, count(c, Event::KEY_PRESSED) >= 1 ? 1 : 0);
}

TEST_F(WidgetBehaviourTest, DeletingTheFocusOwnerNeverLeavesThePanelPointingAtIt)
{
    TestLabel* lone = add(top, 0, 0, 10, 10);
    lone->flags |= MWTComponent::FOCUSABLE;
    ASSERT_TRUE(lone->requestFocus());
    made.erase(std::find(made.begin(), made.end(), lone));
    // The parent cannot take the focus; before the mend the panel kept the deleted widget as its owner.
    delete lone;
    EXPECT_EQ(nullptr, panel->focusOwner);
    EXPECT_TRUE(send(Event::KEY_PRESSED, 0, 0, 'a'));
}

TEST_F(WidgetBehaviourTest, ASurfacePartWithoutAreaIsNotTiled)
{
    // Tiling a part 0 pixels wide never advanced and painting hung.
    top->setSkinString(String(u"R_Z_TILE0"), String(u"0,0,0,4"));
    top->skin->values.put(new String(u"Z_TILE0"), new Rectangle(0, 0, 0, 4), true, true);
    TestLabel* z = add(top, 0, 0, 30, 30);
    z->keyPrefix = u"Z_";
    z->surfacesStale = true;
    panel->repaint();
    pump();
    EXPECT_EQ(0, z->drawnCount);
}

TEST_F(WidgetBehaviourTest, KeysWithoutAFocusOwnerAreConsumed)
{
    EXPECT_EQ(nullptr, panel->focusOwner);
    EXPECT_TRUE(send(Event::KEY_PRESSED, 0, 0, 'a'));
    EXPECT_EQ(0, count(top, Event::KEY_PRESSED));
}

TEST_F(WidgetBehaviourTest, SoftKeysArriveOnceWhetherMenuCommandOrKey)
{
    label->flags |= MWTComponent::FOCUSABLE;
    label->requestFocus();
    const int64_t t = 1700000100000LL;
    EXPECT_TRUE(send(Event::KEY_RELEASED, 0, 0, 1103, 0, t));
    EXPECT_FALSE(send(Event::KEY_PRESSED, 0, 0, 1008, 0, t + 1499));  // the same key as F1: dropped
    EXPECT_TRUE(send(Event::KEY_PRESSED, 0, 0, 1008, 0, t + 1500));
    EXPECT_FALSE(send(Event::KEY_PRESSED, 0, 0, 164, 0, t - 5));      // a time before the command: dropped too
    EXPECT_TRUE(send(Event::KEY_PRESSED, 0, 0, 1009, 0, t));          // the second soft key has its own time
    EXPECT_TRUE(send(Event::KEY_PRESSED, 0, 0, 167, 0, t));           // the action key: swallowed
    std::vector<int> keys;
    for (const TestLabel::Seen& s : label->seenOf(Event::KEY_PRESSED))
        keys.push_back(s.key);
    EXPECT_EQ((std::vector<int>{164, 164, 165}), keys);
}

// A stroke of F1 or F2 on a keyboard is one press of its soft key: the key's release stays a release, else a menu
// opened by the press would take the release as a second press and choose its first entry at once.
TEST_F(WidgetBehaviourTest, AFunctionKeyStrokeIsOneSoftKeyPress)
{
    label->flags |= MWTComponent::FOCUSABLE;
    panel->lock();
    label->requestFocus();
    panel->unlock();
    struct Row {
        const char* what;
        int virtualKey;
        int softKey;
    };
    const Row rows[] = {{"F1", 112, 164}, {"F2", 113, 165}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t pressed = label->seenOf(Event::KEY_PRESSED).size();
        const size_t released = label->seenOf(Event::KEY_RELEASED).size();
        press(row.virtualKey);
        const std::vector<TestLabel::Seen> presses = label->seenOf(Event::KEY_PRESSED);
        const std::vector<TestLabel::Seen> releases = label->seenOf(Event::KEY_RELEASED);
        ASSERT_EQ(pressed + 1, presses.size());
        EXPECT_EQ(row.softKey, presses.back().key);
        ASSERT_EQ(released + 1, releases.size());
        EXPECT_EQ(row.softKey, releases.back().key);
    }
}

TEST_F(WidgetBehaviourTest, TooltipAppearsAfterRestingAndGoesOnTheFourthMove)
{
    send(Event::MOUSE_MOVE, 16, 16);
    plat::TestClock::advance(601);
    fireTrigger();
    ToolTipPanel* tip = panel->getToolTip();
    ASSERT_TRUE(tip->isVisible());
    ASSERT_EQ(1, tip->lines.size());
    EXPECT_TRUE(static_cast<String*>(tip->lines.elementAt(0))->equals(u"Press OK"));
    EXPECT_EQ(16 + 20, tip->y.load());
    EXPECT_EQ(4, tip->x.load());  // centred on x 16 it would cross the left edge
    pump();
    for (int move = 1; move <= 3; ++move) {
        send(Event::MOUSE_MOVE, 16 + move, 16);
        EXPECT_TRUE(tip->isVisible()) << move;
    }
    send(Event::MOUSE_MOVE, 20, 16);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(WidgetBehaviourTest, ADisabledWidgetsTooltipComesFromItsOwnKey)
{
    ok->setDisabled(true);
    Event query(static_cast<Component*>(panel), 0, 555, 6, 6);
    query.arg = nullptr;
    EXPECT_EQ(1, ok->handleSkinEvent(555, ok, 6, 6, false, nullptr, &query));
    ASSERT_NE(nullptr, query.arg);
    EXPECT_TRUE(static_cast<String*>(query.arg)->equals(u"OK is off"));
    delete query.arg;
    query.arg = nullptr;
    ok->setDisabled(false);
    EXPECT_EQ(1, ok->handleSkinEvent(555, ok, 6, 6, false, nullptr, &query));
    EXPECT_TRUE(static_cast<String*>(query.arg)->equals(u"Press OK"));
    delete query.arg;
}

TEST_F(WidgetBehaviourTest, TooltipPlacementAtTheEdgesAndRepeatedLines)
{
    ToolTipPanel* tip = panel->getToolTip();
    const int w = panel->width.load(), h = panel->height.load();
    tip->showText(String(u"one\ntwo\none"), w - 2, h - 2, w, h, top);
    ASSERT_EQ(2, tip->lines.size());
    EXPECT_TRUE(static_cast<String*>(tip->lines.elementAt(0))->equals(u"two"));
    EXPECT_TRUE(static_cast<String*>(tip->lines.elementAt(1))->equals(u"one"));
    EXPECT_EQ(w - tip->width.load() - 4, tip->x.load());
    EXPECT_EQ(h - 2 - tip->height.load() - 4, tip->y.load());
    EXPECT_EQ(2 * tip->lineHeight + 2, tip->height.load());
    pump();
}

TEST_F(WidgetBehaviourTest, PostedEventsRunOnThePanelThreadOrTheUIThread)
{
    fireTrigger();  // the first trigger call starts the "SkinRP" thread
    struct Poster : Runnable {
        TestLabel* target;
        int a = 0, b = 0;
        void run() override
        {
            a = target->postEvent(7001, target, 1, 2, true, nullptr, nullptr);
            b = target->postUIEvent(7002, target, 3, 4, true, nullptr, nullptr);
        }
    } poster;
    poster.target = label;
    Thread worker(&poster, String(u"worker"));
    worker.start();
    ASSERT_TRUE(worker.join(10000));
    EXPECT_GT(poster.a, 0);
    EXPECT_NE(0, poster.b);
    ASSERT_TRUE(within5s([&] { return !label->seenOf(7001).empty(); }));
    TestLabel::Seen onPanel = label->seenOf(7001)[0];
    EXPECT_EQ(u"SkinRP", onPanel.threadName);
    EXPECT_TRUE(onPanel.flag);
    EXPECT_EQ(2, onPanel.y);
    pump();
    ASSERT_EQ(1u, label->seenOf(7002).size());
    EXPECT_EQ(Thread::currentThreadID(), label->seenOf(7002)[0].thread);
    EXPECT_TRUE(label->seenOf(7002)[0].flag);
}

// Events posted to a widget wait in the panel's pipe or the UI thread's queue; a widget deleted before they arrive
// is not handed them, while its neighbours still get theirs.
TEST_F(WidgetBehaviourTest, EventsPostedToAWidgetDeletedBeforeTheyArriveAreDropped)
{
    TestLabel* gone = add(top, 0, 0, 10, 10);
    made.pop_back();
    // The panel's thread starts with the first trigger call: until then posted events wait in its pipe.
    EXPECT_GT(gone->postEvent(7004, gone, 0, 0, false, nullptr, nullptr), 0);
    EXPECT_NE(0, gone->postUIEvent(7005, gone, 0, 0, false, nullptr, nullptr));
    EXPECT_GT(label->postEvent(7006, label, 0, 0, false, nullptr, nullptr), 0);
    EXPECT_NE(0, label->postUIEvent(7007, label, 0, 0, false, nullptr, nullptr));
    panel->lock();
    delete gone;
    panel->unlock();
    // Under ASan a record handed to the deleted widget is a use after free.
    fireTrigger();
    pump();
    ASSERT_TRUE(within5s([&] { return !label->seenOf(7006).empty(); }));
    EXPECT_EQ(1u, label->seenOf(7007).size());
}

TEST_F(WidgetBehaviourTest, StoppingThePanelThreadWithCommandZeroRefusesLaterPosts)
{
    fireTrigger();
    ASSERT_TRUE(within5s([&] { return panel->isAlive(); }));
    EXPECT_GT(panel->eventPipe.push(SkinRP::CMD_STOP_LOOP, 0, 0, 0), 0);
    ASSERT_TRUE(panel->join(10000));
    // Before the mend the pipe stayed open and this post waited for ever in it.
    EXPECT_EQ(-1, label->postEvent(7003, label, 0, 0, false, nullptr, nullptr));
    EXPECT_TRUE(label->seenOf(7003).empty());
}

// Before the mend the panel's destructor waited without limit for a handler holding its thread (it hung). Now the
// wait runs out on the clock and the thread is left: once let go it ends at its next step, delivering nothing
// more, with what it shares with nobody that goes.
TEST_F(WidgetBehaviourTest, APanelWhoseThreadAHandlerHoldsIsDeletedAfterTheWait)
{
    struct Holding : TestLabel {
        int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
        {
            if (id != 7100)
                return TestLabel::handleSkinEvent(id, source, x, y, flag, arg, event);
            entered.notifyAll();
            release.wait(-1);
            returned = true;
            return 0;
        }
        Monitor entered;
        Monitor release;
        std::atomic<bool> returned{false};
    };
    Holding* holding = new Holding;
    holding->home.set(0, 0, 10, 10);
    String none(u"#none");
    holding->initSkin(top, &none);
    top->addChild(holding, -1);
    fireTrigger();
    ASSERT_TRUE(within5s([&] { return panel->isAlive(); }));
    ASSERT_GT(holding->postEvent(7100, holding, 0, 0, false, nullptr, nullptr), 0);
    ASSERT_TRUE(holding->entered.wait(5000));
    // Waits in the pipe behind the held one.
    EXPECT_GT(label->postEvent(7101, label, 0, 0, false, nullptr, nullptr), 0);
    // The owner's part: the frame and every widget but the one in use go first; that one stays its owner's.
    static_cast<Window*>(app->frame)->dispose();
    pump();
    top->removeChild(holding);
    delete top;
    top = nullptr;
    std::weak_ptr<SkinRP::Shared> shared = panel->shared;
    {
        TestClockDriver clock(100, 1);
        delete panel;
    }
    panel = nullptr;
    EXPECT_NE(std::string::npos, logText().find("SkinRP: the thread did not stop, left running")) << logText();
    app->registerFactory(&testWidgets, false);
    delete app;
    app = nullptr;
    holding->skinRP = nullptr;
    holding->release.notifyAll();
    EXPECT_TRUE(within5s([&] { return holding->returned && shared.expired(); }));
    delete holding;
}

TEST_F(WidgetBehaviourTest, AClickOnAnEmbeddedTextFieldFocusesItsWidget)
{
    label->flags |= MWTComponent::FOCUSABLE;
    NativeTextField* field = new NativeTextField(String(u"Main"), 10);
    label->attachNative(field, true);
    label->placeNative(field, 0, 30, 60, 20);
    pump();
    plat::GdiRect r;
    plat::getWindowRect(field->getWindowHandle(), r);
    tap(r.left + 5, r.top + 5);
    EXPECT_EQ(label, panel->focusOwner);
    label->attachNative(field, false);
    delete field;
}

// The panel maps an embedded toolkit component to the widget that owns it; a widget that goes leaves no entry
// behind, so a click on the component that stays finds no owner.
TEST_F(WidgetBehaviourTest, AnEmbeddedTextFieldOutlivingItsWidgetHandsNothingToIt)
{
    TestLabel* gone = add(top, 0, 0, 10, 10);
    made.pop_back();
    gone->flags |= MWTComponent::FOCUSABLE;
    NativeTextField* field = new NativeTextField(String(u"Main"), 10);
    gone->attachNative(field, true);
    gone->placeNative(field, 0, 30, 60, 20);
    pump();
    panel->lock();
    delete gone;
    panel->unlock();
    EXPECT_EQ(nullptr, panel->nativeOwners.get(field));
    // Under ASan a click handed to the deleted owner is a use after free.
    plat::GdiRect r;
    plat::getWindowRect(field->getWindowHandle(), r);
    tap(r.left + 5, r.top + 5);
    EXPECT_NE(static_cast<MWTComponent*>(gone), panel->focusOwner);
    panel->lock();
    panel->remove(field);
    panel->unlock();
    delete field;
}

} // namespace
