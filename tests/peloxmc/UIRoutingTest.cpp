// Moving the map to a chosen route segment: the stretch to the next segment fitted, the last segment and a
// zero-length one centred, indexes outside the route and a panel without route showing nothing; the description's
// events: a chosen segment, and closing (a command the panel keeps stays for the next description).
#include "peloxmc/UIRouting.h"

#include <gtest/gtest.h>

#include <memory>

#include "mawt/Rectangle.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/RouteMapFixture.h"

namespace {

class UIRoutingTest : public RouteMapFixture {
protected:
    void SetUp() override
    {
        RouteMapFixture::SetUp();
        openMap();
        centreOn(2048, 2048);
        command = static_cast<UIRouting*>(UIRouting::create(pen()));
    }
    void TearDown() override
    {
        delete command;
        RouteMapFixture::TearDown();
    }
    int show(int index, std::unique_ptr<MapTransform>& after)
    {
        std::unique_ptr<MapTransform> before(canvas()->getMapView());
        panel->lock();
        const int shown = command->showSegment(index);
        panel->unlock();
        after = viewAfterChange(*before);
        return shown;
    }
    static bool inside(MapTransform& view, int x, int y) { return view.getVisibleRect()->contains(x, y); }

    UIRouting* command = nullptr;
};

TEST_F(UIRoutingTest, ASegmentIsFittedWithTheNextOnesPoint)
{
    routeThrough({{1000, 1000}, {1400, 1200}, {2000, 2000}});
    std::unique_ptr<MapTransform> view;
    ASSERT_EQ(1, show(0, view));
    EXPECT_NEAR(1200, view->centerX, 4);
    EXPECT_NEAR(1100, view->centerY, 4);
    EXPECT_TRUE(inside(*view, 1000, 1000));
    EXPECT_TRUE(inside(*view, 1400, 1200));
    EXPECT_FALSE(inside(*view, 2000, 2000)) << "the route's end lies beyond the stretch";
}

// A route the service sends may lie near the ends of the raster's int range: the stretch and its margin are
// reckoned without a wrap and held at the range. The view stays on the map: a stretch whose middle lies on it is
// centred there, one beyond its edge moves the view toward it.
TEST_F(UIRoutingTest, AStretchNearTheIntEndsIsFittedWithoutAWrap)
{
    struct Row {
        const char* name;
        std::pair<int, int> from, to;
        int towardX, towardY;
    };
    const Row rows[] = {
        {"across the whole range", {-2100000000, 2048}, {2100000000, 2048}, 0, 0},
        {"up to the upper end", {1000000000, 1000000000}, {2140000000, 2140000000}, 1, 1},
        {"down to the lower end", {-1000000000, -1000000000}, {-2140000000, -2140000000}, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        centreOn(2048, 2048);
        routeThrough({row.from, row.to});
        std::unique_ptr<MapTransform> view;
        ASSERT_EQ(1, show(0, view));
        if (row.towardX == 0) {
            EXPECT_NEAR(0, view->centerX, 4);
            EXPECT_NEAR(2048, view->centerY, 4);
            continue;
        }
        EXPECT_GT(row.towardX * (view->centerX - 2048), 0) << view->centerX;
        EXPECT_GT(row.towardY * (view->centerY - 2048), 0) << view->centerY;
    }
}

TEST_F(UIRoutingTest, TheLastSegmentIsCentredAt70)
{
    routeThrough({{1000, 1000}, {1400, 1200}, {2000, 2000}});
    std::unique_ptr<MapTransform> view;
    ASSERT_EQ(1, show(2, view));
    // The segment's position comes back through the map's world units: within a raster unit.
    EXPECT_NEAR(2000, view->centerX, 1);
    EXPECT_NEAR(2000, view->centerY, 1);
    EXPECT_NEAR(70.0, view->getZoomPercent(), 0.1);
}

TEST_F(UIRoutingTest, AZeroLengthSegmentIsCentredAt60)
{
    routeThrough({{1000, 1000}, {1400, 1200}, {1400, 1200}, {2000, 2000}});
    std::unique_ptr<MapTransform> view;
    ASSERT_EQ(1, show(1, view));
    EXPECT_NEAR(1400, view->centerX, 1);
    EXPECT_NEAR(1200, view->centerY, 1);
    EXPECT_NEAR(60.0, view->getZoomPercent(), 0.1);
}

TEST_F(UIRoutingTest, IndexesOutsideTheRouteAndNoRouteShowNothing)
{
    panel->lock();
    EXPECT_EQ(0, command->showSegment(0)) << "no route answer";
    panel->unlock();
    routeThrough({{1000, 1000}, {2000, 2000}});
    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    panel->lock();
    for (int index : {-1, 2, 1000}) {
        EXPECT_EQ(0, command->showSegment(index)) << index;
    }
    panel->unlock();
    pump();
    std::unique_ptr<MapTransform> after(canvas()->getMapView());
    EXPECT_EQ(before->centerX, after->centerX);
    EXPECT_EQ(before->centerY, after->centerY);
}

TEST_F(UIRoutingTest, AChosenSegmentMovesTheMapAndOtherEventsCloseTheDescription)
{
    routeThrough({{1000, 1000}, {1400, 1200}, {2000, 2000}});
    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    panel->lock();
    EXPECT_EQ(1, command->handleEvent(UIRouting::EVENT_SEGMENT, 2, nullptr));
    panel->unlock();
    std::unique_ptr<MapTransform> after = viewAfterChange(*before);
    EXPECT_NEAR(2000, after->centerX, 1);

    // The panel's own command stays; one made for a single description ends with it.
    MWTComponent* dialog = pen()->showMsgBox(nullptr, String(u"RT_DESC"), nullptr);
    panel->lock();
    EXPECT_EQ(1, command->handleEvent(UICommand::EVENT_EXIT, 0, dialog));
    panel->unlock();
    EXPECT_TRUE(pen()->openBoxes().empty()) << "closed through the panel";

    UIRouting* once = new UIRouting(pen(), false);
    MWTComponent* second = pen()->showMsgBox(nullptr, String(u"RT_DESC"), nullptr);
    panel->lock();
    EXPECT_EQ(1, once->handleEvent(UICommand::EVENT_EXIT, 0, second));
    panel->unlock();
    EXPECT_TRUE(pen()->openBoxes().empty());
}

TEST_F(UIRoutingTest, ThePanelHandsOutItsRoutingCommand)
{
    panel->lock();
    UICommand* kept = pen()->getCommand(MMCPanel::COMMAND_ROUTING);
    panel->unlock();
    ASSERT_NE(nullptr, dynamic_cast<UIRouting*>(kept));
    MWTComponent* dialog = pen()->showMsgBox(nullptr, String(u"RT_DESC"), nullptr);
    panel->lock();
    kept->handleEvent(UICommand::EVENT_EXIT, 0, dialog);
    EXPECT_EQ(kept, pen()->getCommand(MMCPanel::COMMAND_ROUTING)) << "still the panel's";
    panel->unlock();
}

} // namespace
