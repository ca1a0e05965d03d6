// The layer control panel's table over the widget gallery's table skin: its body inside the margins, no rows and no
// cells, and taps and scrolling keys that change nothing.
#include "peloxmc/MPenLayerControlTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "mwt/Scrollbar.h"
#include "mwt/TablePanel.h"
#include "support/WidgetGallery.h"

namespace {

class MPenLayerControlTableTest : public WidgetGalleryTest {
protected:
    MPenLayerControlTable* make()
    {
        panel->lock();
        MPenLayerControlTable* t = new MPenLayerControlTable;
        gallery->createdChildren.addElement(t);
        t->setName(String(u"GRID"));
        t->setLayer(1);
        t->home.set(10, 100, 200, 150);
        String shared(u"#none");
        t->initSkin(gallery, &shared);
        gallery->addChild(t, -1);
        // Laid out as the dialog holding it lays out its children.
        gallery->layout(-1, -1);
        panel->unlock();
        show();
        return t;
    }
    static std::vector<int> state(MPenLayerControlTable* t)
    {
        return {t->body->xOffset, t->body->yOffset, t->body->pooledCells(), t->totalWidth, t->totalHeight};
    }
};

TEST_F(MPenLayerControlTableTest, ShowsItsFrameAndScrollAreaWithNoRows)
{
    MPenLayerControlTable* t = make();
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(t->instanceof(622));
    EXPECT_EQ(2, t->getColumnCount());
    EXPECT_EQ(0, t->getRowCount());
    ASSERT_NE(nullptr, t->body);
    EXPECT_TRUE(t->body->isVisible());
    // The scroll area lies inside the margins (2 left, 3 top) and the headers; nothing needs a scroll bar.
    EXPECT_GE(t->body->bounds.x, 2);
    EXPECT_GE(t->body->bounds.y, 3);
    EXPECT_GT(t->body->bounds.width, 0);
    EXPECT_GT(t->body->bounds.height, 0);
    EXPECT_FALSE(t->horizontalScrollbar->isVisible());
    EXPECT_FALSE(t->verticalScrollbar->isVisible());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), state(t));
    EXPECT_EQ(0, t->reserved);
}

TEST_F(MPenLayerControlTableTest, TapsAndScrollKeysChangeNothing)
{
    MPenLayerControlTable* t = make();
    click(t->body, t->body->bounds.width / 2, t->body->bounds.height / 2);
    panel->lock();
    t->body->requestFocus();
    panel->unlock();
    for (int key : {plat::KEY_DOWN, plat::KEY_RIGHT, plat::KEY_END}) {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), state(t));
    EXPECT_TRUE(t->isVisible());
}

} // namespace
