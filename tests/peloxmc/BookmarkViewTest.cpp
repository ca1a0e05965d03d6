// test-labels: threads
// A bookmark filled from a map panel's current view: the place at the view's centre and the screen's extent around it
// in world units; a panel without a map leaves the record as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "peloxmc/MMCBookmarks.h"
#include "support/MapletPanelFixture.h"

namespace {

class BookmarkViewTest : public MapletPanelFixture {};

// The nearest raster unit of a world longitude and latitude.
double rasterX(VLKPMap* map, double wx) { return std::round((wx - map->originX) / map->scaleX); }
double rasterY(VLKPMap* map, double wy) { return std::round(map->rasterHeight - (wy - map->originY) / map->scaleY); }

TEST_F(BookmarkViewTest, TheCurrentViewInWorldUnits)
{
    openPanel();
    showBlankMap();
    MMCBookmarks bookmark;
    ASSERT_TRUE(bookmark.setFromView(mapPanel));
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(view, nullptr);
    VLKPMap* map = mapPanel->maplet->map;
    // Back to raster units, the numbers give the view's centre, and the screen's extent around it at the view's
    // scale (the whole map shows: the screen reaches past the map's sides, where the visible rectangle stops).
    EXPECT_EQ(map->worldToX(bookmark.x), view->centerX);
    EXPECT_EQ(map->worldToY(bookmark.y), view->centerY);
    const double left = rasterX(map, bookmark.viewLeft), right = rasterX(map, bookmark.viewRight);
    const double top = rasterY(map, bookmark.viewTop), bottom = rasterY(map, bookmark.viewBottom);
    EXPECT_EQ(left + right, 2.0 * view->centerX);
    EXPECT_EQ(top + bottom, 2.0 * view->centerY);
    // Even whole units: the height the screen's, the width at most the screen's, so that a view fitted to them
    // takes the same scale.
    EXPECT_NEAR(bottom - top, canvas()->height / view->scaleY, 2.0);
    EXPECT_EQ(std::fmod(bottom - top, 2.0), 0.0);
    const double savedScaleX = canvas()->height / (bottom - top) * view->aspectFactor;
    EXPECT_LE((right - left) * savedScaleX, canvas()->width + 1e-6);
    EXPECT_GT((right - left) * savedScaleX, canvas()->width - 3 * savedScaleX);
    EXPECT_LT(left, view->visibleRect.x);
    EXPECT_GT(right, view->visibleRect.x + view->visibleRect.width);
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
