// test-labels: threads
// The status column: modes, display times on the test clock, stacking, the shared box width, the registry entry
// and the item list under painting from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "pelox/StatusBox.h"
#include "pelox/StatusItem.h"
#include "pelox/StatusPainter.h"
#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// The test clock starts here in SetUp. Tests that pass a time to an item directly build it from
// START, so it must stay the value the clock was set to.
constexpr int64_t START = 1000000;

// A painter whose repaint requests are only counted.
class CountingPainter : public StatusPainter {
public:
    // Counting instead of drawing lets a test tell how many repaints onTrigger asked for. The
    // counter is atomic, so it may be raised from any thread.
    void repaintCanvas() override { repaints++; }
    std::atomic<int> repaints{0};
};

// A box of text whose places are recorded.
class BoxItem : public StatusItem {
public:
    BoxItem(const char16_t* text, bool first) : box(Color(255, 255, 0, 255), Color(0, 0, 0, 255)), first(first)
    {
        box.text = String(text);
    }
    // Detaching belongs in this destructor and not only in a base one: once this body ends, box
    // and places are destroyed, and a painter still holding the item could call paint on them from
    // another thread.
    ~BoxItem() override { detach(); }
    bool insertFirst(StatusPainter*, int) override { return first; }
    // The width is handed along the column through commonWidth. The box is widened before draw, so
    // it appears at the width reached so far, and compared again after draw, so that a larger
    // width is passed on to the items that follow.
    void paint(MapTransform*, Graphics* g, int x, int y, int16_t& commonWidth) override
    {
        if (box.width < commonWidth)
            box.width = commonWidth;
        box.x = static_cast<int16_t>(x);
        box.y = static_cast<int16_t>(y);
        box.draw(g);
        if (box.width > commonWidth)
            commonWidth = box.width;
        places.push_back({x, y});
    }
    // Fixed at 12 whatever the box measures, so the expected positions don't depend on the font.
    // With the gap of 2, items lie 14 apart: 20, 34, 48.
    int getHeight() override { return 12; }

    StatusBox box;
    bool first;
    // One entry per paint call: the size tells how often the item was drawn, and second is the y
    // it was given.
    std::vector<std::pair<int, int>> places;
};

class StatusPainterTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
        LoggedRuntimeTest::SetUp();
        plat::TestClock::set(START, START);
        image.reset(Image::createImage(200, 200, 24));
        ASSERT_TRUE(image);
        g.reset(image->getGraphics(nullptr));
        painter.reset(new CountingPainter);
        // The column starts at x 10, y 20 and grows downward; the expected coordinates in the
        // tests rest on these values.
        painter->setColumn(10, 20, false);
    }
    void TearDown() override
    {
        // The graphics goes before the image it was obtained from, and the items before the
        // painter, so they detach while it still exists. All of them are gone before the base
        // class tears down.
        g.reset();
        image.reset();
        items.clear();
        painter.reset();
        LoggedRuntimeTest::TearDown();
        plat::TestClock::clear();
    }
    void startPackages() override { Toolkit::init(0); }
    void stopPackages() override { Toolkit::deinit(); }

    // The items vector owns the result. The returned pointer survives growth of the vector, since
    // only the unique_ptr moves, but not clear or pop_back.
    BoxItem* add(const char16_t* text, int displayTime, bool first = false, bool enabled = true)
    {
        items.emplace_back(new BoxItem(text, first));
        BoxItem* item = items.back().get();
        item->attach(painter.get(), displayTime);
        item->setEnabled(enabled);
        return item;
    }
    void paintColumn(int level = StatusPainter::PAINT_LEVEL) { painter->paint(nullptr, level, nullptr, g.get()); }
    // Black outline and text read 0 just like an untouched pixel, so it is the yellow background
    // that makes this false.
    bool blank() const
    {
        for (int y = 0; y < image->getHeight(); y++)
            for (int x = 0; x < image->getWidth(); x++)
                if (image->getPixel(x, y) != 0)
                    return false;
        return true;
    }

    std::unique_ptr<Image> image;
    std::unique_ptr<Graphics> g;
    std::unique_ptr<CountingPainter> painter;
    std::vector<std::unique_ptr<BoxItem>> items;
};

// Nothing clears the image between paints, so the two cases that must draw nothing come before the
// one that draws.
TEST_F(StatusPainterTest, NothingIsDrawnWhenDisabledOrAtAnotherLevel)
{
    add(u"credit", 0);
    painter->setMode(StatusPainter::MODE_DISABLED);
    paintColumn();
    EXPECT_TRUE(blank());
    painter->setMode(StatusPainter::MODE_VAR_POS);
    paintColumn(6);
    EXPECT_TRUE(blank());
    paintColumn();
    EXPECT_FALSE(blank());
}

TEST_F(StatusPainterTest, BoxIsFilledOutlinedAndWrittenAtTheColumnStart)
{
    BoxItem* item = add(u"42%", 0);
    paintColumn();
    const int w = item->box.width, h = item->box.height;
    ASSERT_GT(w, 10);
    ASSERT_GT(h, 0);
    EXPECT_EQ(0, image->getPixel(10, 20)) << "outline corner";
    EXPECT_EQ(0, image->getPixel(10 + w / 2, 20)) << "top edge";
    EXPECT_EQ(0xFFFF00, image->getPixel(11, 21)) << "background inside";
    EXPECT_EQ(0, image->getPixel(9, 19)) << "nothing outside";
}

TEST_F(StatusPainterTest, DisplayTimeZeroStaysVisibleWhileEnabled)
{
    BoxItem* item = add(u"always", 0);
    paintColumn();
    plat::TestClock::advance(3600 * 1000);
    painter->onTrigger();
    paintColumn();
    EXPECT_EQ(2u, item->places.size());
    EXPECT_EQ(0, painter->repaints.load());
    item->setEnabled(false);
    paintColumn();
    EXPECT_EQ(2u, item->places.size());
}

// The item is enabled at START but first painted at START + 3000, so its 5000 ms end at START +
// 8000. The trigger at 7999 does nothing, the one at 8000 asks for a repaint, and the one at 9000
// adds none.
TEST_F(StatusPainterTest, DisplayTimeEndsAtTheFirstTriggerAfterItWithOneRepaint)
{
    BoxItem* item = add(u"credit", 5000);
    // Enabled a while before the first paint: the time counts from the paint.
    plat::TestClock::advance(3000);
    paintColumn();
    plat::TestClock::advance(4999);
    painter->onTrigger();
    EXPECT_EQ(0, painter->repaints.load());
    plat::TestClock::advance(1);
    painter->onTrigger();
    EXPECT_EQ(1, painter->repaints.load());
    plat::TestClock::advance(1000);
    painter->onTrigger();
    EXPECT_EQ(1, painter->repaints.load()) << "an item is hidden once";
    paintColumn();
    EXPECT_EQ(1u, item->places.size());
    // Enabled again: shown for another 5 s from the next paint.
    item->setEnabled(true);
    paintColumn();
    EXPECT_EQ(2u, item->places.size());
}

TEST_F(StatusPainterTest, ATimedItemStaysHiddenHowEverLongTheMapRuns)
{
    BoxItem* item = add(u"counter", 5000);
    paintColumn();
    plat::TestClock::advance(6000);
    painter->onTrigger();
    EXPECT_EQ(1, painter->repaints.load());
    // A little more than 24.8 days: beyond what milliseconds in an int hold.
    const int64_t days25 = 25LL * 24 * 3600 * 1000;
    // 25 days are 2,160,000,000 ms, more than the 2,147,483,647 a 32-bit int holds. An elapsed
    // time cut to int would turn negative and look as if the 5000 ms had not passed yet.
    plat::TestClock::advance(days25);
    EXPECT_FALSE(item->isVisible(START + 6000 + days25));
    paintColumn();
    EXPECT_EQ(1u, item->places.size()) << "not shown again";
}

TEST_F(StatusPainterTest, HiddenItemKeepsItsPlaceOnlyInFixedMode)
{
    struct Row {
        const char* name;
        int mode;
        int thirdY;
    };
    // Items are 12 high with 2 between them: the third starts at 20 + 2 x 14 while the second keeps its place.
    const Row rows[] = {{"fixed", StatusPainter::MODE_FIXED_POS, 48}, {"variable", StatusPainter::MODE_VAR_POS, 34}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with fresh items and a fresh painter, because the previous row left its
        // second item disabled. The items go first, while their painter is still there.
        items.clear();
        painter.reset(new CountingPainter);
        painter->setColumn(10, 20, false);
        painter->setMode(row.mode);
        add(u"first", 0);
        BoxItem* second = add(u"second", 0);
        BoxItem* third = add(u"third", 0);
        // Placed once with every item shown, then the second one goes.
        paintColumn();
        second->setEnabled(false);
        paintColumn();
        ASSERT_EQ(2u, third->places.size());
        EXPECT_EQ(48, third->places[0].second);
        EXPECT_EQ(row.thirdY, third->places[1].second);
    }
}

// Here the start is the place of the first item, and later ones go up by height plus gap: 150 - 12
// - 2 = 136.
TEST_F(StatusPainterTest, BottomAnchoredColumnGrowsUpward)
{
    painter->setColumn(10, 150, true);
    BoxItem* first = add(u"one", 0);
    BoxItem* second = add(u"two", 0);
    paintColumn();
    EXPECT_EQ(150, first->places.at(0).second);
    EXPECT_EQ(136, second->places.at(0).second);
}

TEST_F(StatusPainterTest, ItemAskingForTheFrontIsDrawnFirst)
{
    BoxItem* later = add(u"counter", 0);
    BoxItem* front = add(u"credit", 0, true);
    paintColumn();
    EXPECT_EQ(20, front->places.at(0).second);
    EXPECT_EQ(34, later->places.at(0).second);
}

// The wide item must be added first, as the width reaches the narrow one within the same paint.
// The narrow box lies at y 34, so row 35 is just inside its top edge.
TEST_F(StatusPainterTest, NarrowerItemAfterAWiderOneGetsTheWiderBox)
{
    BoxItem* wide = add(u"a much wider box text", 0);
    BoxItem* narrow = add(u"n", 0);
    paintColumn();
    ASSERT_GT(wide->box.width, 30);
    EXPECT_EQ(wide->box.width, narrow->box.width);
    EXPECT_EQ(wide->box.width, painter->getCommonWidth());
    // The narrow box's right edge lines up with the wide one's.
    const int right = 10 + wide->box.width;
    EXPECT_EQ(0, image->getPixel(right, 34 + 1)) << "outline";
    EXPECT_EQ(0xFFFF00, image->getPixel(right - 2, 34 + 1)) << "filled up to it";
    // The shared width only grows: the wide item disabled, the narrow one keeps it.
    wide->setEnabled(false);
    paintColumn();
    EXPECT_EQ(painter->getCommonWidth(), narrow->box.width);
}

// The order of rows matters: each accepted text changes the mode set before it, while "bogus" and
// the final null must leave 1 and 2 standing.
TEST_F(StatusPainterTest, ModeTextsInAnyCaseOthersKeepTheMode)
{
    struct Row {
        const char16_t* text;
        int mode;
    };
    const Row rows[] = {{u"MODE_FIXED_POS", 1}, {u"bogus", 1}, {u"mode_disabled", 0}, {u"Mode_Var_Pos", 2}};
    for (const Row& row : rows) {
        String text(row.text);
        painter->setMode(&text);
        EXPECT_EQ(row.mode, painter->getMode());
    }
    painter->setMode(nullptr);
    EXPECT_EQ(2, painter->getMode());
}

// A second painter neither takes over the entry when constructed nor clears it when destroyed;
// only the registered one's end empties it.
TEST_F(StatusPainterTest, RegistryNamesTheFirstPainterUntilItGoes)
{
    EXPECT_EQ(painter.get(), StatusPainter::getInstance());
    {
        CountingPainter second;
        EXPECT_EQ(painter.get(), StatusPainter::getInstance());
    }
    EXPECT_EQ(painter.get(), StatusPainter::getInstance());
    painter.reset();
    EXPECT_EQ(nullptr, StatusPainter::getInstance());
}

// Both orders of destruction are covered: an item deleted first takes itself off the painter's
// list, and a painter deleted first resets the pointer its items hold.
TEST_F(StatusPainterTest, ItemsOutliveTheirPainterAndLeaveItWhenDeleted)
{
    BoxItem* first = add(u"one", 0);
    add(u"two", 0);
    items.pop_back();
    EXPECT_EQ(1, painter->itemCount());
    painter.reset();
    EXPECT_EQ(nullptr, first->getPainter());
    // Deleting the item now touches no painter.
    items.clear();
}

TEST_F(StatusPainterTest, ItemsJoinAndLeaveWhilePaintingRunsOnAnotherThread)
{
    add(u"steady", 0);
    std::atomic<bool> stop{false};
    // The thread paints into its own image, so the painter and its item list are what the two
    // threads share.
    std::thread render([&] {
        std::unique_ptr<Image> own(Image::createImage(200, 200, 24));
        std::unique_ptr<Graphics> og(own->getGraphics(nullptr));
        while (!stop)
            painter->paint(nullptr, StatusPainter::PAINT_LEVEL, nullptr, og.get());
    });
    for (int i = 0; i < 200; i++) {
        // The item is destroyed at the end of each round, possibly while a paint is under way, so
        // its detach has to be coordinated with the painting thread. Even rounds ask for the
        // front, odd ones don't, so the list changes on both sides of "steady".
        std::unique_ptr<BoxItem> item(new BoxItem(u"passing", i % 2 == 0));
        item->attach(painter.get(), 0);
        item->setEnabled(true);
        painter->onTrigger();
    }
    stop = true;
    // The lambda holds references to stop and the fixture, so the thread must have ended before
    // the test returns and TearDown deletes the painter.
    render.join();
    EXPECT_EQ(1, painter->itemCount());
}

} // namespace
