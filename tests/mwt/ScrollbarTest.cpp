// The gallery's vertical scroll bar (arrows 8 high, a track of 100 pixels, thumb at least 8): range, value and
// increments as skin events, the thumb's size and place on the screen, arrow and track repeats driven by the panel's
// trigger on the test clock, thumb drags, and the reports of each change to the listener as 605.
#include <gtest/gtest.h>

#include "mawt/Event.h"
#include "mwt/Scrollbar.h"
#include "platform/os/Clock.h"
#include "support/WidgetGallery.h"

namespace {

class ScrollbarTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        bar = dynamic_cast<Scrollbar*>(widget("VBAR"));
        ASSERT_NE(nullptr, bar);
        ASSERT_NE(nullptr, bar->thumb);
    }
    int send(int id, int x, int y) { return bar->handleSkinEvent(id, bar, x, y, true, nullptr, nullptr); }
    void range(int maximum, int visible, int value)
    {
        send(Scrollbar::SET_RANGE, maximum, visible);
        send(Scrollbar::SET_VALUE, value, 0);
        show();
    }
    // Runs the panel's trigger work after the clock moved on.
    void tick(int ms)
    {
        plat::TestClock::advance(ms);
        fireTrigger();
        pump();
    }
    // The ways the bar leaves the stylus's reach while it is held.
    enum Reach { HIDDEN, DISABLED, TAKEN_OUT };
    static const char* nameOf(Reach how)
    {
        return how == HIDDEN ? "hidden" : how == DISABLED ? "disabled" : "taken out of the tree";
    }
    // Takes the bar out of reach as the stylus is held, or brings it back.
    void outOfReach(Reach how, bool out)
    {
        panel->lock();
        switch (how) {
        case HIDDEN:
            bar->setVisible(!out);
            break;
        case DISABLED:
            bar->setDisabled(out);
            break;
        case TAKEN_OUT:
            if (out) {
                holder = bar->parent;
                holder->removeChild(bar);
            } else {
                holder->addChild(bar, -1);
                holder->layout(-1, -1);
            }
            break;
        }
        panel->unlock();
    }
    std::vector<int> values()
    {
        std::vector<int> out;
        for (const auto& s : reports(Scrollbar::VALUE_CHANGED))
            out.push_back(s.x);
        return out;
    }
    Scrollbar* bar = nullptr;
    MWTComponent* holder = nullptr;
};

TEST_F(ScrollbarTest, TheSkinArgumentsMakeArrowsThumbAndOrientation)
{
    EXPECT_FALSE(bar->horizontal);
    EXPECT_EQ(8, bar->minThumb);
    ASSERT_NE(nullptr, bar->decrementButton);
    ASSERT_NE(nullptr, bar->incrementButton);
    EXPECT_FALSE(bar->decrementButton->isFocusable());
    EXPECT_EQ(0, bar->decrementButton->bounds.y);
    EXPECT_EQ(108, bar->incrementButton->bounds.y);
    EXPECT_TRUE(bar->thumb->isThumb);
    EXPECT_TRUE(bar->thumb->keyPrefix.equals(u"THUMB_"));
    EXPECT_EQ(1, bar->thumb->getLayer());
    EXPECT_EQ(gallery, bar->listener);
    EXPECT_TRUE(bar->instanceof(619));
}

TEST_F(ScrollbarTest, TheRangeSetsTheIncrementsAndTheValueIsClamped)
{
    EXPECT_EQ(1, send(Scrollbar::SET_RANGE, 1000, 200));
    EXPECT_EQ(20, bar->unit);
    EXPECT_EQ(200, bar->block);
    // Setting the range tells the listener nothing.
    EXPECT_TRUE(values().empty());
    EXPECT_EQ(1, send(Scrollbar::SET_VALUE, 900, 0));
    EXPECT_EQ(800, bar->value);
    ASSERT_EQ(std::vector<int>{800}, values());
    EXPECT_EQ(1000, reports(Scrollbar::VALUE_CHANGED)[0].y);
    EXPECT_FALSE(reports(Scrollbar::VALUE_CHANGED)[0].flag);
    send(Scrollbar::SET_VALUE, -5, 0);
    EXPECT_EQ(0, bar->value);
    // Increments of 0 or less are ignored.
    send(Scrollbar::SET_INCREMENTS, 0, -3);
    EXPECT_EQ(20, bar->unit);
    EXPECT_EQ(200, bar->block);
    send(Scrollbar::SET_INCREMENTS, 7, 70);
    send(Scrollbar::STEP_UNITS, 3, 0);
    EXPECT_EQ(21, bar->value);
    send(Scrollbar::STEP_BLOCKS, -1, 0);
    EXPECT_EQ(0, bar->value);
    // The visible amount never exceeds the range.
    send(Scrollbar::SET_RANGE, 50, 80);
    EXPECT_EQ(50, bar->visible);
}

TEST_F(ScrollbarTest, TheThumbShowsTheVisibleShareAtItsPlace)
{
    struct Row {
        const char* what;
        int maximum, visible, value, minThumb;
        int start, length;  // in the track, -1: hidden
    };
    const Row rows[] = {
        {"a fifth visible", 1000, 200, 300, 8, 30, 21},
        {"small share, the least length", 1000, 10, 500, 8, 47, 8},
        {"at the start", 1000, 500, 0, 8, 0, 51},
        {"everything visible", 100, 100, 0, 8, 0, 101},
        {"least length above the track", 1000, 10, 0, 120, -1, -1},
    };
    for (const Row& row : rows) {
        bar->minThumb = row.minThumb;
        range(row.maximum, row.visible, row.value);
        if (row.start < 0) {
            EXPECT_FALSE(bar->thumb->isVisible()) << row.what;
            EXPECT_EQ(GREY, colourAt(bar, 4, 50)) << row.what;
            continue;
        }
        ASSERT_TRUE(bar->thumb->isVisible()) << row.what;
        EXPECT_EQ(8 + row.start, bar->thumb->bounds.y) << row.what;
        EXPECT_EQ(row.length, bar->thumb->bounds.height) << row.what;
        // On the screen: blue from the thumb's first to its last pixel within the bar, grey track around it.
        EXPECT_EQ(BLUE, colourAt(bar, 4, 8 + row.start)) << row.what;
        const int last = std::min(8 + row.start + row.length - 1, 107);
        EXPECT_EQ(BLUE, colourAt(bar, 4, last)) << row.what;
        if (row.start > 0) {
            EXPECT_EQ(GREY, colourAt(bar, 4, 8 + row.start - 1)) << row.what;
        }
        if (8 + row.start + row.length < 108) {
            EXPECT_EQ(GREY, colourAt(bar, 4, 8 + row.start + row.length)) << row.what;
        }
    }
}

TEST_F(ScrollbarTest, AHeldArrowStepsAtOnceThenOncePerTriggerAfterTheInitialDelay)
{
    range(1000, 200, 500);
    gallery->seen.clear();
    down(bar->decrementButton, 4, 4);
    EXPECT_EQ(480, bar->value);
    EXPECT_TRUE(reports(Scrollbar::VALUE_CHANGED).back().flag == false);
    tick(550);
    EXPECT_EQ(480, bar->value);
    tick(50);
    EXPECT_EQ(460, bar->value);
    for (int i = 0; i < 3; ++i)
        tick(50);
    EXPECT_EQ(400, bar->value);
    // Released away from the arrow: the arrow holds the pointer, the repeat ends.
    drag(bar, -100, 4);
    up(bar, -100, 4);
    tick(50);
    tick(600);
    EXPECT_EQ(400, bar->value);
    EXPECT_EQ((std::vector<int>{480, 460, 440, 420, 400}), values());
}

TEST_F(ScrollbarTest, ABarHiddenDisabledOrTakenOutWhileItsArrowIsHeldStopsRepeating)
{
    for (Reach how : {HIDDEN, DISABLED, TAKEN_OUT}) {
        SCOPED_TRACE(nameOf(how));
        range(1000, 200, 500);
        down(bar->incrementButton, 4, 4);
        tick(600);
        ASSERT_EQ(540, bar->value);
        // Its content shrinks and the bar goes (is disabled, or leaves its pane) while the stylus is down: the
        // release reaches something else.
        outOfReach(how, true);
        up(bar->incrementButton, 4, 4);
        for (int i = 0; i < 4; ++i)
            tick(50);
        EXPECT_EQ(540, bar->value);
        outOfReach(how, false);
        for (int i = 0; i < 4; ++i)
            tick(50);
        EXPECT_EQ(540, bar->value);
        EXPECT_EQ(0, bar->repeatDeadline);
        EXPECT_EQ(0, bar->incrementButton->captureState);
    }
}

TEST_F(ScrollbarTest, AHeldTrackPagesTowardsThePointerUntilTheThumbReachesIt)
{
    range(1000, 200, 0);
    gallery->seen.clear();
    // The thumb is 21 long at the top of the track; the pointer rests 90 into the track.
    down(bar, 4, 98);
    EXPECT_EQ(200, bar->value);
    EXPECT_EQ(2, bar->thumb->captureState);
    for (int i = 0; i < 8; ++i)
        tick(i == 0 ? 600 : 50);
    EXPECT_EQ(800, bar->value);
    EXPECT_EQ((std::vector<int>{200, 400, 600, 800}), values());
    show();
    EXPECT_EQ(BLUE, colourAt(bar, 4, 98));
    up(bar, 4, 98);
    EXPECT_EQ(0, bar->thumb->captureState);
    // A press above the thumb pages back.
    click(bar, 4, 10);
    EXPECT_EQ(600, bar->value);
}

TEST_F(ScrollbarTest, AReleaseAwayFromTheBarEndsTheTrackRepeat)
{
    range(1000, 200, 0);
    down(bar, 4, 98);
    EXPECT_EQ(200, bar->value);
    // The rest of the press belongs to the bar wherever the stylus goes.
    drag(bar, -100, 98);
    up(bar, -100, 98);
    EXPECT_EQ(0, bar->thumb->captureState);
    EXPECT_EQ(0, bar->repeatDeadline);
    tick(600);
    tick(50);
    EXPECT_EQ(200, bar->value);
}

TEST_F(ScrollbarTest, DraggingTheThumbSetsTheValueAndReportsWithTheFlag)
{
    range(1000, 200, 0);
    gallery->seen.clear();
    down(bar, 4, 13);
    EXPECT_EQ(5, bar->dragAnchor);
    EXPECT_EQ(0, bar->value);
    drag(bar, 4, 43);
    // (43 - 8 - 5) x 1000 / 100
    EXPECT_EQ(300, bar->value);
    ASSERT_FALSE(values().empty());
    EXPECT_EQ(300, values().back());
    EXPECT_TRUE(reports(Scrollbar::VALUE_CHANGED).back().flag);
    EXPECT_EQ(38, bar->thumb->bounds.y);
    // Setting the value while dragging is refused.
    EXPECT_EQ(0, send(Scrollbar::SET_VALUE, 100, 0));
    EXPECT_EQ(300, bar->value);
    // Far beyond the end: clamped.
    drag(bar, 4, 300);
    EXPECT_EQ(800, bar->value);
    up(bar, 4, 300);
    EXPECT_EQ(-1, bar->dragAnchor);
    EXPECT_EQ(1, send(Scrollbar::SET_VALUE, 100, 0));
    EXPECT_EQ(100, bar->value);
}

TEST_F(ScrollbarTest, ABarHiddenDisabledOrTakenOutWhileItsThumbIsDraggedTakesValuesAgain)
{
    for (Reach how : {HIDDEN, DISABLED, TAKEN_OUT}) {
        SCOPED_TRACE(nameOf(how));
        range(1000, 200, 0);
        down(bar, 4, 13);
        drag(bar, 4, 43);
        ASSERT_EQ(300, bar->value);
        outOfReach(how, true);
        up(bar, 4, 43);
        tick(50);
        outOfReach(how, false);
        tick(50);
        // The keys and the list's own scrolling set the value again.
        EXPECT_EQ(1, send(Scrollbar::SET_VALUE, 100, 0));
        EXPECT_EQ(100, bar->value);
        EXPECT_EQ(0, bar->thumb->captureState);
    }
}

TEST_F(ScrollbarTest, ADragOnATrackOfNoLengthIsIgnored)
{
    range(1000, 200, 300);
    down(bar, 4, 40);
    ASSERT_EQ(2, bar->dragAnchor);
    for (int height : {16, 10}) {
        // The arrows now fill the bar (or more): no track is left to drag along.
        panel->lock();
        bar->setBounds(220, 10, 8, height);
        panel->unlock();
        bar->handleSkinEvent(Event::MOUSE_DRAG, bar->thumb, 4, 0, true, nullptr, nullptr);
        EXPECT_EQ(300, bar->value) << height;
    }
}

} // namespace
