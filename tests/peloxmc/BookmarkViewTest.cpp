// test-labels: threads
// A bookmark filled from a map panel's current view: the place at the view's centre and the view's corners in world
// units; a panel without a map leaves the record as it was.
#include <gtest/gtest.h>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "peloxmc/MMCBookmarks.h"
#include "support/MapletPanelFixture.h"

namespace {

class BookmarkViewTest : public MapletPanelFixture {};

TEST_F(BookmarkViewTest, TheCurrentViewInWorldUnits)
{
    openPanel();
    showBlankMap();
    MMCBookmarks bookmark;
    ASSERT_TRUE(bookmark.setFromView(mapPanel));
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(view, nullptr);
    VLKPMap* map = mapPanel->maplet->map;
    // Back to raster units, the numbers give the view's centre and its rectangle's corners.
    EXPECT_EQ(map->worldToX(bookmark.x), view->centerX);
    EXPECT_EQ(map->worldToY(bookmark.y), view->centerY);
    EXPECT_EQ(map->worldToX(bookmark.viewLeft), view->visibleRect.x);
    EXPECT_EQ(map->worldToY(bookmark.viewTop), view->visibleRect.y);
    EXPECT_EQ(map->worldToX(bookmark.viewRight), view->visibleRect.x + view->visibleRect.width);
    EXPECT_EQ(map->worldToY(bookmark.viewBottom), view->visibleRect.y + view->visibleRect.height);
    EXPECT_LT(bookmark.viewLeft, bookmark.viewRight);
    delete view;
}

TEST_F(BookmarkViewTest, NoMapLeavesTheRecord)
{
    openPanel();
    Maplet* maplet = mapPanel->maplet;
    maplet->lock.lock();
    maplet->painter = new mappaneltest::BlankPainter;
    maplet->lock.unlock();
    MMCBookmarks bookmark(String(u"kept"), 1, 2, 3, 4, 5, 6);
    EXPECT_FALSE(bookmark.setFromView(mapPanel));
    EXPECT_EQ(bookmark.x, 1.0);
    EXPECT_EQ(bookmark.viewBottom, 6.0);
}

} // namespace
