// Tree cells: the indentation levels drawn from the skin image before the text, and presses turned into expand,
// collapse and select requests to the holding panel; a cell without a node or a node without levels is safe.
#include <gtest/gtest.h>

#include "mawt/Font.h"
#include "mawt/Rectangle.h"
#include "mwt/MwtClassIds.h"
#include "mwt/TreeCell.h"
#include "mwt/TreeNode.h"
#include "WidgetSkinTest.h"

namespace {

class TreeCellTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_CELL=mwt,TreeCell,#none,0,0,1\nR_CELL=20,200,120,16\n");
        cell = make<TreeCell>(u"CELL");
        ASSERT_NE(nullptr, cell);
        node.text = u"Node";
        // Two levels from the test strip: the green corner of the framed surface, then the yellow one.
        node.depth = 2;
        node.levels = new Rectangle[2]{Rectangle(0, 0, 8, 16), Rectangle(16, 0, 8, 16)};
        cell->node = &node;
    }
    plat::ColorRef at(int x, int y)
    {
        panel->repaint();
        pump();
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        return pixel(r.left + 20 + x, r.top + 200 + y);
    }
    // A press at x in the cell; answers the ids of the requests the box got.
    std::vector<int> pressAt(int x, int clicks = 1)
    {
        box->reports.clear();
        send(501, 20 + x, 205, 0, 0, clicks);
        send(502, 20 + x, 205);
        std::vector<int> ids;
        for (const WidgetBox::Report& r : box->reports)
            if (r.id >= 900 && r.id <= 902 && r.source == cell && r.flag)
                ids.push_back(r.id);
        return ids;
    }

    // Every channel below 0x60: a pixel of (smoothed) black text.
    static bool dark(plat::ColorRef c) { return (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c >> 16) < 0x60; }

    TreeCell* cell = nullptr;
    TreeNode node;
};

TEST_F(TreeCellTest, LevelsAreDrawnSideBySideBeforeTheText)
{
    EXPECT_TRUE(cell->instanceof(OID_TREECELL));
    EXPECT_EQ((plat::ColorRef)(128 << 8), at(1, 1));
    EXPECT_EQ((plat::ColorRef)0x00FFFF, at(9, 1));
    // Black text from x 16 + 4 on; nothing dark before.
    at(0, 0);
    plat::GdiRect r;
    plat::getWindowRect(panel->getWindowHandle(), r);
    int before = 0, after = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 60; ++x)
            (x < 20 ? before : after) += dark(pixel(r.left + 20 + x, r.top + 200 + y));
    EXPECT_EQ(0, before);
    EXPECT_GT(after, 0);
}

TEST_F(TreeCellTest, PressesToggleOnTheExpanderAndSelectElsewhere)
{
    struct Row {
        const char* what;
        int x;
        int clicks;
        bool expanded;
        int want;
    };
    const Row rows[] = {
        {"expander column of a closed node", 12, 1, false, TreeCell::EXPAND},
        {"expander column of an open node", 12, 1, true, TreeCell::COLLAPSE},
        {"the column's left edge is not inside it", 8, 1, false, TreeCell::SELECT},
        {"the text", 40, 1, false, TreeCell::SELECT},
        {"a double press on the text", 40, 2, true, TreeCell::COLLAPSE},
    };
    for (const Row& row : rows) {
        node.expanded = row.expanded;
        EXPECT_EQ(std::vector<int>{row.want}, pressAt(row.x, row.clicks)) << row.what;
    }
}

TEST_F(TreeCellTest, ANodeWithoutLevelsIsSelectedAndACellWithoutNodeIgnoresPresses)
{
    node.depth = 0;
    EXPECT_EQ(std::vector<int>{TreeCell::SELECT}, pressAt(0));
    at(0, 0);
    cell->node = nullptr;
    EXPECT_TRUE(pressAt(12).empty());
    at(0, 0);
}

// Levels are skin image parts: as wide as the int range, the expander column and the text lie beyond any press or
// pixel of the cell.
TEST_F(TreeCellTest, LevelsAsWideAsTheIntRangeSelectOnAnyPressAndPaint)
{
    node.levels[0].width = 2147483647;
    node.levels[1].width = 2147483647;
    for (int x : {0, 12, 40})
        EXPECT_EQ(std::vector<int>{TreeCell::SELECT}, pressAt(x)) << x;
    at(0, 0);
}

TEST_F(TreeCellTest, AFontTheRootPanelHasNoMetricsForDrawsTheLevelsWithoutText)
{
    // A size no other widget uses, so the panel's cache cannot answer it, and no graphics to measure with.
    Font unmeasured(u"DejaVu Sans", 0, 37, 0, true);
    node.font = &unmeasured;
    Graphics* measuring = panel->metricsGraphics;
    panel->metricsGraphics = nullptr;
    EXPECT_EQ((plat::ColorRef)(128 << 8), at(1, 1));
    EXPECT_EQ((plat::ColorRef)0x00FFFF, at(9, 1));
    panel->metricsGraphics = measuring;
    node.font = nullptr;
}

} // namespace
