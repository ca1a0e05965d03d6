// Push buttons and toggles of the widget gallery driven by injected stylus and keys: what they report to their
// listener and how they look on the screen.
#include <gtest/gtest.h>

#include "mawt/Event.h"
#include "mwt/Button.h"
#include "platform/os/Clock.h"
#include "support/WidgetGallery.h"

namespace {

class ButtonTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        ok = dynamic_cast<Button*>(widget("OK"));
        toggle = dynamic_cast<Button*>(widget("TOGGLE"));
        ASSERT_NE(nullptr, ok);
        ASSERT_NE(nullptr, toggle);
    }
    // The press and release reports with the button as source (the gallery records them with their flags).
    std::vector<bool> releaseFlags()
    {
        std::vector<bool> out;
        for (const auto& s : reports(Event::MOUSE_UP))
            out.push_back(s.flag);
        return out;
    }
    // Runs the panel's trigger work after the clock moved on.
    void tick(int ms)
    {
        plat::TestClock::advance(ms);
        fireTrigger();
        pump();
    }
    void setShown(Button* b, bool shown)
    {
        panel->lock();
        b->setVisible(shown);
        panel->unlock();
    }
    Button* ok = nullptr;
    Button* toggle = nullptr;
};

TEST_F(ButtonTest, ASkinWithDSMakesAToggle)
{
    EXPECT_FALSE(ok->toggle);
    EXPECT_TRUE(toggle->toggle);
    EXPECT_TRUE(ok->instanceof(611));
    EXPECT_TRUE(ok->instanceof(602));
    EXPECT_EQ(gallery, ok->listener);
}

TEST_F(ButtonTest, ThePressedLookFollowsTheStylusAndTheReleaseInsideReportsTrue)
{
    EXPECT_EQ(GREEN, colourAt(ok, 4, 4));
    down(ok, 4, 4);
    ASSERT_EQ(1u, reports(Event::MOUSE_DOWN).size());
    EXPECT_FALSE(reports(Event::MOUSE_DOWN)[0].flag);
    EXPECT_TRUE(ok->isOn());
    EXPECT_EQ(1, ok->captureState);
    EXPECT_EQ(RED, colourAt(ok, 4, 4));
    // Outside: the button comes up, the drag is still reported (it holds the pointer).
    drag(ok, 30, 30);
    EXPECT_FALSE(ok->isOn());
    EXPECT_EQ(GREEN, colourAt(ok, 4, 4));
    EXPECT_FALSE(reports(Event::MOUSE_DRAG).empty());
    drag(ok, 5, 5);
    EXPECT_TRUE(ok->isOn());
    EXPECT_EQ(RED, colourAt(ok, 4, 4));
    up(ok, 5, 5);
    EXPECT_EQ(std::vector<bool>{true}, releaseFlags());
    EXPECT_FALSE(ok->isOn());
    EXPECT_EQ(0, ok->captureState);
    EXPECT_EQ(GREEN, colourAt(ok, 4, 4));
}

TEST_F(ButtonTest, AReleaseOutsideReportsFalseAndAToggleKeepsItsState)
{
    struct Row {
        const char* what;
        bool isToggle;
        bool onBefore;
        bool onAfter;
    };
    const Row rows[] = {
        {"plain button", false, false, false},
        {"toggle off", true, false, false},
        {"toggle on", true, true, true},
    };
    for (const Row& row : rows) {
        Button* b = row.isToggle ? toggle : ok;
        b->flags = row.onBefore ? (b->flags | MWTComponent::SELECTED) : (b->flags & ~MWTComponent::SELECTED);
        gallery->seen.clear();
        down(b, 4, 4);
        up(b, 60, 60);
        EXPECT_EQ(std::vector<bool>{false}, releaseFlags()) << row.what;
        EXPECT_EQ(row.onAfter, b->isOn()) << row.what;
    }
}

TEST_F(ButtonTest, MovesOverTheButtonAreReportedOnlyWithTheFlag)
{
    EXPECT_EQ(0, ok->handleSkinEvent(Event::MOUSE_MOVE, ok, 3, 4, false, nullptr, nullptr));
    // Without the flag the plain widget handling still hands it on once.
    EXPECT_EQ(1u, reports(Event::MOUSE_MOVE).size());
    gallery->seen.clear();
    ok->handleSkinEvent(Event::MOUSE_MOVE, ok, 3, 4, true, nullptr, nullptr);
    const auto moves = reports(Event::MOUSE_MOVE);
    ASSERT_EQ(2u, moves.size());
    EXPECT_FALSE(moves[0].flag);  // the report
    EXPECT_TRUE(moves[1].flag);   // the event handed on as received
}

TEST_F(ButtonTest, AToggleClickedTwiceEndsAsItBegan)
{
    click(toggle, 4, 4);
    EXPECT_TRUE(toggle->isOn());
    show();
    EXPECT_EQ(RED, colourAt(toggle, 4, 4));
    click(toggle, 4, 4);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ((std::vector<bool>{true, true}), releaseFlags());
}

TEST_F(ButtonTest, AReleaseOnATransparentPixelCountsAsOutside)
{
    // The top-left 2 x 2 of the button's surface is transparent.
    down(ok, 4, 4);
    up(ok, 1, 1);
    EXPECT_EQ(std::vector<bool>{false}, releaseFlags());
    // A press there goes to what lies below: the gallery, not the button.
    gallery->seen.clear();
    down(ok, 0, 0);
    EXPECT_FALSE(ok->isOn());
    EXPECT_EQ(0, ok->captureState);
    up(ok, 0, 0);
}

TEST_F(ButtonTest, ADisabledButtonHoldingThePointerReportsNoReleaseAndIgnoresKeys)
{
    down(ok, 4, 4);
    ok->setDisabled(true);
    // The dispatch gives a disabled widget no pointer events: the release comes as the panel would hand it.
    EXPECT_EQ(1, ok->handleSkinEvent(Event::MOUSE_UP, ok, 4, 4, true, nullptr, nullptr));
    EXPECT_EQ(0, ok->captureState);
    EXPECT_FALSE(ok->isOn());
    EXPECT_TRUE(releaseFlags().empty());
    Event space(static_cast<Component*>(panel), 0, Event::KEY_PRESSED, 0, 0, 32, 32, 0);
    EXPECT_EQ(0, ok->handleSkinEvent(Event::KEY_PRESSED, ok, 0, 0, false, nullptr, &space));
    EXPECT_FALSE(ok->keyArmed);
}

TEST_F(ButtonTest, AButtonHiddenWhilePressedIsUpAndClicksAgainOnceShown)
{
    struct Row {
        const char* what;
        bool isToggle;
        bool onBefore;
    };
    const Row rows[] = {
        {"plain button", false, false},
        {"toggle off", true, false},
        {"toggle on", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Button* b = row.isToggle ? toggle : ok;
        if (b->isOn() != row.onBefore)
            click(b, 4, 4);
        ASSERT_EQ(row.onBefore, b->isOn());
        down(b, 4, 4);
        setShown(b, false);
        // The release goes to what lies below the hidden button.
        up(b, 4, 4);
        tick(50);
        setShown(b, true);
        tick(50);
        show();
        EXPECT_EQ(row.onBefore, b->isOn());
        EXPECT_EQ(0, b->captureState);
        EXPECT_EQ(row.onBefore ? RED : GREEN, colourAt(b, 4, 4));
        // The next press is the button's own again.
        gallery->seen.clear();
        down(b, 4, 4);
        EXPECT_EQ(1u, reports(Event::MOUSE_DOWN).size());
        EXPECT_EQ(RED, colourAt(b, 4, 4));
        up(b, 4, 4);
        EXPECT_EQ(std::vector<bool>{true}, releaseFlags());
        EXPECT_EQ(row.isToggle ? !row.onBefore : false, b->isOn());
    }
}

// A button taken out of the tree while pressed (itself, or the panel holding it, as a dialog closing on a press)
// never hears the release. Put back, it is up, holds no pointer and the next presses go where they are made.
TEST_F(ButtonTest, AButtonTakenOutOfTheTreeWhilePressedIsUpAndLetsThePointerGoOnceBack)
{
    struct Row {
        const char* what;
        bool isToggle;
        bool onBefore;
        bool wholePanel;
    };
    const Row rows[] = {
        {"plain button taken out", false, false, false},
        {"toggle on taken out", true, true, false},
        {"panel of a plain button taken out", false, false, true},
        {"panel of a toggle off taken out", true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Button* b = row.isToggle ? toggle : ok;
        Button* other = row.isToggle ? ok : toggle;
        if (b->isOn() != row.onBefore)
            click(b, 4, 4);
        ASSERT_EQ(row.onBefore, b->isOn());
        MWTComponent* out = row.wholePanel ? static_cast<MWTComponent*>(gallery) : b;
        MWTComponent* holder = out->parent;
        down(b, 4, 4);
        panel->lock();
        holder->removeChild(out);
        panel->unlock();
        up(b, 4, 4);
        tick(50);
        panel->lock();
        holder->addChild(out, -1);
        holder->layout(-1, -1);
        panel->unlock();
        tick(50);
        show();
        EXPECT_EQ(row.onBefore, b->isOn());
        EXPECT_EQ(0, b->captureState);
        EXPECT_EQ(row.onBefore ? RED : GREEN, colourAt(b, 4, 4));
        // The pointer crosses the button on its way to the other one, whose click is its own.
        drag(b, 4, 4);
        gallery->seen.clear();
        const bool otherWasOn = other->isOn();
        click(other, 4, 4);
        EXPECT_EQ(std::vector<bool>{true}, releaseFlags());
        EXPECT_EQ(other->toggle ? !otherWasOn : false, other->isOn());
        EXPECT_EQ(row.onBefore, b->isOn());
        if (other->isOn())
            click(other, 4, 4);
    }
}

// A button disabled while pressed (its work started elsewhere) hears no release: the dispatch hands a disabled widget
// no pointer events. Once enabled again it is up and the next press goes where it is made.
TEST_F(ButtonTest, AButtonDisabledWhilePressedIsUpAndLetsThePointerGoOnceEnabled)
{
    auto setDisabled = [this](bool disabled) {
        panel->lock();
        ok->setDisabled(disabled);
        panel->unlock();
    };
    down(ok, 4, 4);
    setDisabled(true);
    up(ok, 4, 4);
    tick(50);
    setDisabled(false);
    tick(50);
    show();
    EXPECT_EQ(0, ok->captureState);
    EXPECT_FALSE(ok->isOn());
    EXPECT_EQ(GREEN, colourAt(ok, 4, 4));
    EXPECT_TRUE(releaseFlags().empty());
    // The pointer crosses the button on its way to the toggle.
    drag(ok, 4, 4);
    gallery->seen.clear();
    click(toggle, 4, 4);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(std::vector<bool>{true}, releaseFlags());
    EXPECT_FALSE(ok->isOn());
}

TEST_F(ButtonTest, SpaceClicksReturnOnlyAfterItsOwnPress)
{
    ok->flags |= MWTComponent::FOCUSABLE;
    ASSERT_TRUE(ok->requestFocus());
    struct Row {
        const char* what;
        int key;
        bool pressFirst;
        bool clicks;
    };
    const Row rows[] = {
        {"space pressed and released", plat::KEY_SPACE, true, true},
        {"return pressed and released", plat::KEY_RETURN, true, true},
        {"return released alone", plat::KEY_RETURN, false, false},
        {"space released alone", plat::KEY_SPACE, false, true},
        {"another key", 'A', true, false},
    };
    for (const Row& row : rows) {
        gallery->seen.clear();
        if (row.pressFirst)
            plat::injectKey(row.key, true);
        plat::injectKey(row.key, false);
        pump();
        auto ups = reports(Event::MOUSE_UP);
        ASSERT_EQ(row.clicks ? 1u : 0u, ups.size()) << row.what;
        if (!row.clicks)
            continue;
        // A key click reaches the listener as a release at (0, 0), flag true.
        EXPECT_EQ(0, ups[0].x) << row.what;
        EXPECT_EQ(0, ups[0].y) << row.what;
        EXPECT_TRUE(ups[0].flag) << row.what;
    }
}

} // namespace
