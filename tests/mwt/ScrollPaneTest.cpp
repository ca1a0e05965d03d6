// The gallery's scroll pane (100 x 60 over an orange content of 300 x 200 with a black block at 2, 2; bars 8
// thick; steps of 25 per cent across and 10 per cent down): which bars show, their ranges and steps, keys, the view's
// clip on the screen, sliding content and swapping the content.
#include <gtest/gtest.h>

#include "mawt/Event.h"
#include "mwt/ScrollPane.h"
#include "mwt/Scrollbar.h"
#include "platform/display/InputEvent.h"
#include "support/WidgetGallery.h"
#include "WidgetSkinTest.h"

namespace {

class ScrollPaneTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        pane = dynamic_cast<ScrollPane*>(widget("PANE"));
        ASSERT_NE(nullptr, pane);
        ASSERT_NE(nullptr, pane->content);
        ASSERT_NE(nullptr, pane->horizontalBar);
        ASSERT_NE(nullptr, pane->verticalBar);
    }
    // A content of the given home size that the pane deletes with itself.
    MWTComponent* content(int w, int h)
    {
        TestLabel* c = new TestLabel;
        pane->createdChildren.addElement(c);
        c->home.set(0, 0, w, h);
        String shared(u"#none");
        c->initSkin(pane, &shared);
        return c;
    }
    void setContent(MWTComponent* c)
    {
        panel->lock();
        pane->handleSkinEvent(ScrollPane::SET_CONTENT, c, 0, 0, false, nullptr, nullptr);
        panel->unlock();
    }
    ScrollPane* pane = nullptr;
};

TEST_F(ScrollPaneTest, BarsRangesAndStepsFollowTheViewAndTheContent)
{
    EXPECT_EQ(-25, pane->hUnit);
    EXPECT_EQ(-10, pane->vUnit);
    EXPECT_FALSE(pane->animated);
    EXPECT_TRUE(pane->horizontalBar->isVisible());
    EXPECT_TRUE(pane->verticalBar->isVisible());
    EXPECT_EQ(92, pane->viewWidth);
    EXPECT_EQ(52, pane->viewHeight);
    const Scrollbar* h = pane->horizontalBar;
    const Scrollbar* v = pane->verticalBar;
    EXPECT_EQ((std::vector<int>{0, 52, 92, 8}), (std::vector<int>{h->bounds.x, h->bounds.y, h->bounds.width, h->bounds.height}));
    EXPECT_EQ((std::vector<int>{92, 0, 8, 52}), (std::vector<int>{v->bounds.x, v->bounds.y, v->bounds.width, v->bounds.height}));
    EXPECT_EQ(300, h->maximum);
    EXPECT_EQ(92, h->visible);
    EXPECT_EQ(23, h->unit);  // a quarter of 92
    EXPECT_EQ(92, h->block);
    EXPECT_EQ(200, v->maximum);
    EXPECT_EQ(5, v->unit);  // a tenth of 52
    EXPECT_EQ(2, v->getLayer());
    EXPECT_TRUE(h->horizontal);
}

TEST_F(ScrollPaneTest, IncrementEventsSetFixedStepsOrShares)
{
    struct Row {
        const char* what;
        int id, unit, block;
        int across[2], down[2];  // unit and block of each bar
    };
    const Row rows[] = {
        {"fixed steps across", ScrollPane::SET_H_INCREMENTS, 7, 30, {7, 30}, {5, 52}},
        {"fixed steps down", ScrollPane::SET_V_INCREMENTS, 3, 11, {7, 30}, {3, 11}},
        {"half the view down", ScrollPane::SET_V_INCREMENTS, -50, 99, {7, 30}, {26, 52}},
    };
    for (const Row& row : rows) {
        panel->lock();
        EXPECT_EQ(1, pane->handleSkinEvent(row.id, nullptr, row.unit, row.block, false, nullptr, nullptr));
        panel->unlock();
        EXPECT_EQ(row.across[0], pane->horizontalBar->unit) << row.what;
        EXPECT_EQ(row.across[1], pane->horizontalBar->block) << row.what;
        EXPECT_EQ(row.down[0], pane->verticalBar->unit) << row.what;
        EXPECT_EQ(row.down[1], pane->verticalBar->block) << row.what;
    }
}

// A negative step is a share of the view in per cent; shares from events and skins may pass the int range on
// the way.
TEST_F(ScrollPaneTest, SharesOfTheViewBeyondTheIntRangeDoNotOverflow)
{
    struct Row {
        const char* what;
        int unit;
        int expected;
    };
    const Row rows[] = {
        {"a product past the int range", -50000000, 46000000}, // 50000000 per cent of 92
        {"the most negative int", INT32_MIN, 1975684956},      // 2^31 per cent of 92, truncated
    };
    for (const Row& row : rows) {
        panel->lock();
        pane->handleSkinEvent(ScrollPane::SET_H_INCREMENTS, nullptr, row.unit, 30, false, nullptr, nullptr);
        panel->unlock();
        EXPECT_EQ(row.expected, pane->horizontalBar->unit) << row.what;
    }
}

class ScrollPaneSkinTest : public WidgetSkinTest {};

// Skin steps are negated (a share becomes negative): the most negative int is held at the largest fixed step.
TEST_F(ScrollPaneSkinTest, SkinStepsWithoutANegativeAreHeldAtTheIntRange)
{
    openBox("C_SP=mwt,ScrollPane,#none,0,0,1\nR_SP=0,0,100,60\nSP_ARGS=none,none,N,none,-2147483648,2147483647\n");
    ScrollPane* sp = make<ScrollPane>(u"SP");
    ASSERT_NE(nullptr, sp);
    EXPECT_EQ(INT32_MAX, sp->hUnit);
    EXPECT_EQ(-INT32_MAX, sp->vUnit);
}

// Margins come from the skin: both of each direction at the int maximum leave the view no room.
TEST_F(ScrollPaneSkinTest, MarginsAtTheIntLimitLeaveTheViewNoRoom)
{
    openBox("C_SP=mwt,ScrollPane,#none,0,0,1\nR_SP=0,0,100,60\nSP_ARGS=none,none,N,IN\n"
            "R_SP_SP_INS=2147483647,2147483647,2147483647,2147483647\n"
            "C_IN=mwt,MWTComponent,#none,0,0,1\nR_IN=0,0,300,200\n");
    ScrollPane* sp = make<ScrollPane>(u"SP");
    ASSERT_NE(nullptr, sp);
    ASSERT_NE(nullptr, sp->content);
    panel->repaint();
    pump();
    EXPECT_LE(sp->viewWidth, 0);
    EXPECT_LE(sp->viewHeight, 0);
}

TEST_F(ScrollPaneTest, OnlyContentLargerThanTheViewShowsBars)
{
    struct Row {
        const char* what;
        int w, h;
        bool across, down;
    };
    const Row rows[] = {
        {"fits", 100, 60, false, false},
        {"one pixel wider: the bar across takes height and forces the other", 101, 53, true, true},
        {"one pixel wider, low enough", 101, 52, true, false},
        {"one pixel taller: the bar down takes width and forces the other", 93, 61, true, true},
        {"one pixel taller, narrow enough", 92, 61, false, true},
    };
    for (const Row& row : rows) {
        setContent(content(row.w, row.h));
        EXPECT_EQ(row.across, pane->horizontalBar->isVisible()) << row.what;
        EXPECT_EQ(row.down, pane->verticalBar->isVisible()) << row.what;
    }
}

TEST_F(ScrollPaneTest, KeysStepByAQuarterOfTheViewAndPageByTheView)
{
    panel->lock();
    pane->setBounds(10, 150, 208, 60);
    panel->unlock();
    ASSERT_EQ(200, pane->viewWidth);
    ASSERT_TRUE(pane->requestFocus());
    struct Row {
        const char* what;
        int key;
        int modifiers;
        int x, y;
    };
    const Row rows[] = {
        {"right: a quarter of 200", plat::KEY_RIGHT, 0, -50, 0},
        {"right again, the end is 100 away", plat::KEY_RIGHT, 0, -100, 0},
        {"right at the end", plat::KEY_RIGHT, 0, -100, 0},
        {"home: back to the left", plat::KEY_HOME, 0, 0, 0},
        {"page down: one view", 34, 0, 0, -52},
        {"down: a tenth of 52", plat::KEY_DOWN, 0, 0, -57},
        {"ctrl end: the bottom", plat::KEY_END, plat::InputEvent::CONTROL, 0, -148},
        {"end: the right end", plat::KEY_END, 0, -100, -148},
        {"ctrl home: the top", plat::KEY_HOME, plat::InputEvent::CONTROL, -100, 0},
        {"left", plat::KEY_LEFT, 0, -50, 0},
    };
    for (const Row& row : rows) {
        press(row.key, row.modifiers);
        EXPECT_EQ(row.x, pane->content->bounds.x) << row.what;
        EXPECT_EQ(row.y, pane->content->bounds.y) << row.what;
    }
}

TEST_F(ScrollPaneTest, TheContentIsClippedToTheView)
{
    MWTComponent* page = pane->content;
    EXPECT_EQ(0x000000u, colourAt(pane, 5, 5));
    EXPECT_EQ(ORANGE, colourAt(pane, 50, 20));
    // The bars lie over the rest of the pane; beyond the pane the content is not drawn.
    EXPECT_EQ(GREY, colourAt(pane, 50, 56));
    EXPECT_NE(ORANGE, colourAt(pane, 96, 20));
    EXPECT_NE(ORANGE, colourAt(pane, 120, 20));
    EXPECT_NE(ORANGE, colourAt(pane, 20, 64));
    ASSERT_TRUE(pane->requestFocus());
    press(plat::KEY_RIGHT);
    show();
    EXPECT_EQ(-23, page->bounds.x);
    EXPECT_EQ(ORANGE, colourAt(pane, 5, 5));
}

TEST_F(ScrollPaneTest, DraggingTheThumbAcrossMovesTheContent)
{
    Scrollbar* h = pane->horizontalBar;
    // Arrows of 8 at both ends of 92 leave a track of 76; the thumb is 92 x 76 / 300 + 1 = 24 long at its start.
    ASSERT_EQ(8, h->thumb->bounds.x);
    ASSERT_EQ(24, h->thumb->bounds.width);
    down(h, 10, 4);
    drag(h, 48, 4);
    up(h, 48, 4);
    // (48 - 8 - 2) x 300 / 76
    EXPECT_EQ(150, h->value);
    EXPECT_EQ(-150, pane->content->bounds.x);
    EXPECT_EQ(0, pane->content->bounds.y);
    EXPECT_EQ(ORANGE, colourAt(pane, 5, 5));
}

TEST_F(ScrollPaneTest, AnAnimatedPaneSlidesTheContentInFifths)
{
    pane->animated = true;
    ASSERT_TRUE(pane->requestFocus());
    press(plat::KEY_RIGHT);
    MWTComponent* page = pane->content;
    EXPECT_TRUE(page->isSliding());
    EXPECT_EQ(-23, page->targetX);
    std::vector<int> steps;
    for (int i = 0; i < 5; ++i) {
        panel->lock();
        top->animate(panel);
        panel->unlock();
        steps.push_back(page->bounds.x);
    }
    // A fifth of the distance left, truncated, at least one pixel.
    EXPECT_EQ((std::vector<int>{-4, -7, -10, -12, -14}), steps);
}

TEST_F(ScrollPaneTest, NewContentKeepsTheOldOneAliveButOutOfThePane)
{
    MWTComponent* old = pane->content;
    MWTComponent* small = content(20, 20);
    setContent(small);
    EXPECT_EQ(small, pane->content);
    EXPECT_EQ(nullptr, old->parent);
    EXPECT_TRUE(pane->createdChildren.contains(old));
    EXPECT_FALSE(pane->children.contains(old));
    EXPECT_EQ(1, small->getLayer());
    EXPECT_TRUE(small->isVisible());
    EXPECT_FALSE(pane->horizontalBar->isVisible());
}

} // namespace
