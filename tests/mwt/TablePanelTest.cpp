// Tables of the tests' own model (columns 50 wide, rows 20 high, a row header 30 wide, a column header 15 high, in
// a table of 200 x 150 with margins 2, 3, 4, 5): which cells the panels show for the scroll offsets, offsets pulled
// back to the content, cells reused from their template's pool, scroll bars and fillers shown as the content needs,
// navigation keys, scrolling a cell into view and the events of cells handed to the table.
#include <gtest/gtest.h>

#include <tuple>

#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mwt/Button.h"
#include "mwt/ListBase.h"
#include "mwt/Scrollbar.h"
#include "mwt/TablePanel.h"
#include "platform/display/InputEvent.h"
#include "support/WidgetGallery.h"

namespace {

// Cells are plain widgets sharing the table's skin; even and odd rows have templates of their own, headers another.
class GridTable : public ListBase {
public:
    int getColumnCount() override { return columns; }
    int getRowCount() override { return rows; }
    int getColumnsWidth(int kind, int, int count) override { return kind == 1 ? 30 : count * columnWidth; }
    int getRowsHeight(int kind, int first, int count) override
    {
        if (kind == 2)
            return 15;
        int h = 0;
        for (int r = first; r < first + count; ++r)
            h += r == tallRow ? tallHeight : 20;
        return h;
    }
    MWTComponent* getCellTemplate(int kind, int, int row) override
    {
        if (kind != 0)
            return &headerTemplate;
        return row % 2 ? &oddTemplate : &evenTemplate;
    }
    MWTComponent* createCell(MWTComponent*) override
    {
        MWTComponent* cell = buttonCells ? new Button : new MWTComponent;
        createdChildren.addElement(cell);
        String shared(u"#none");
        cell->initSkin(this, &shared);
        ++created;
        return cell;
    }
    void prepareCell(int kind, MWTComponent* cell, int column, int row) override
    {
        prepared.push_back(std::make_tuple(kind, column, row));
    }
    bool cellEvent(int kind, int column, int row, int id, MWTComponent*, int, int, bool, Object*, Event*) override
    {
        events.push_back(std::make_tuple(kind, column, row, id));
        return true;
    }
    int columns = 3;
    int rows = 5;
    int columnWidth = 50;
    int tallRow = -1;
    int tallHeight = 20;
    int created = 0;
    // Cells are buttons, which look pressed while held.
    bool buttonCells = false;
    MWTComponent evenTemplate, oddTemplate, headerTemplate;
    std::vector<std::tuple<int, int, int>> prepared;
    std::vector<std::tuple<int, int, int, int>> events;
};

class TablePanelTest : public WidgetGalleryTest {
protected:
    GridTable* table(const char* name, int columns, int rows, bool buttonCells = false)
    {
        panel->lock();
        GridTable* t = new GridTable;
        t->buttonCells = buttonCells;
        gallery->createdChildren.addElement(t);
        t->columns = columns;
        t->rows = rows;
        t->setName(String(name));
        t->setLayer(1);
        t->home.set(10, 100, 200, 150);
        String shared(u"#none");
        t->initSkin(gallery, &shared);
        gallery->addChild(t, -1);
        t->setVisible(true);
        t->updateLayout(true);
        panel->unlock();
        return t;
    }
    static std::vector<int> rect(const MWTComponent* w)
    {
        return {w->bounds.x, w->bounds.y, w->bounds.width, w->bounds.height};
    }
    static std::vector<int> span(const TablePanel* p)
    {
        return {p->firstColumn, p->endColumn, p->firstRow, p->endRow, p->startX, p->startY};
    }
};

TEST_F(TablePanelTest, TheSkinNamesTheBodyHeadersAndMargins)
{
    GridTable* t = table("GRID", 3, 5);
    ASSERT_NE(nullptr, t->body);
    ASSERT_NE(nullptr, t->columnHeader);
    ASSERT_NE(nullptr, t->rowHeader);
    EXPECT_EQ(0, t->body->kind);
    EXPECT_EQ(2, t->columnHeader->kind);
    EXPECT_EQ(1, t->rowHeader->kind);
    EXPECT_EQ(t, t->body->owner);
    EXPECT_TRUE(t->body->clipsChildren());
    EXPECT_TRUE(t->corner->isVisible());
    EXPECT_FALSE(t->horizontalScrollbar->isFocusable());
    EXPECT_FALSE(t->ownsInsets);
    EXPECT_EQ(2, t->insets->x);
    EXPECT_EQ(5, t->insets->height);
    EXPECT_TRUE(t->instanceof(622));
    EXPECT_TRUE(t->body->instanceof(624));
}

TEST_F(TablePanelTest, PartsAreLaidOutInsideTheMarginsAndBarsShowAsTheContentNeeds)
{
    struct Row {
        const char* what;
        int columns, rows;
        bool across, down;
        std::vector<int> body;
    };
    // Without bars the body is 200 - 4 - 32 = 164 wide and 150 - 18 - 5 = 127 high.
    const Row rows[] = {
        {"fits", 3, 6, false, false, {32, 18, 164, 127}},
        {"one pixel wider than the body: no bar", 1, 6, false, false, {32, 18, 164, 127}},
        {"two pixels wider: a bar across", 1, 6, true, false, {32, 18, 164, 119}},
        {"taller: a bar down, which narrows the body", 3, 7, false, true, {32, 18, 156, 127}},
        {"the bar down makes the one across needed", 3, 7, true, true, {32, 18, 156, 119}},
    };
    const int widths[] = {50, 165, 166, 50, 53};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        GridTable* t = table("GRID", row.columns, row.rows);
        t->columnWidth = widths[i];
        panel->lock();
        t->updateLayout(false);
        panel->unlock();
        EXPECT_EQ(row.across, t->horizontalScrollbar->isVisible()) << row.what;
        EXPECT_EQ(row.down, t->verticalScrollbar->isVisible()) << row.what;
        EXPECT_EQ(row.body, rect(t->body)) << row.what;
        EXPECT_EQ(row.across && row.down, t->scrollCorner->isVisible()) << row.what;
        EXPECT_EQ((std::vector<int>{32, 3, row.body[2], 15}), rect(t->columnHeader)) << row.what;
        EXPECT_EQ((std::vector<int>{2, 18, 30, row.body[3]}), rect(t->rowHeader)) << row.what;
        EXPECT_EQ((std::vector<int>{2, 3, 30, 15}), rect(t->corner)) << row.what;
        if (row.down) {
            // Its home x (8) counts from the right margin.
            EXPECT_EQ((std::vector<int>{200 - 8 - 4, 3, 8, 150 - 5 - (row.across ? 8 : 0) - 3}),
                      rect(t->verticalScrollbar))
                << row.what;
            EXPECT_EQ(t->totalHeight, t->verticalScrollbar->maximum) << row.what;
            EXPECT_EQ(row.body[3], t->verticalScrollbar->visible) << row.what;
            EXPECT_EQ(20, t->verticalScrollbar->unit) << row.what;
        }
        if (row.across) {
            EXPECT_EQ((std::vector<int>{2, 150 - 5 - 8, 200 - 4 - 2 - (row.down ? 8 : 0), 8}),
                      rect(t->horizontalScrollbar))
                << row.what;
        }
        panel->lock();
        gallery->deleteChild(t);
        panel->unlock();
    }
}

TEST_F(TablePanelTest, ThePanelsShowTheCellsAtTheOffsets)
{
    GridTable* t = table("GRID", 6, 20);
    TablePanel* body = t->body;
    // 156 x 119 of body; columns of 50 and rows of 20.
    EXPECT_EQ((std::vector<int>{0, 4, 0, 6, 0, 0}), span(body));
    panel->lock();
    body->setOffsets(60, 30);
    panel->unlock();
    // Column 1 (50..99) is the first whose right edge lies beyond 60; row 1 (20..39) beyond 30.
    EXPECT_EQ((std::vector<int>{1, 5, 1, 8, -10, -10}), span(body));
    MWTComponent* cell = body->cellAt(2, 3);
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ((std::vector<int>{40, 30, 50, 20}), rect(cell));
    EXPECT_EQ(2, cell->getLayer());
    EXPECT_EQ(body, cell->listener);
    EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(nullptr, body->cellAt(0, 3));
    // The row header: one column whatever the offset across; the column header: one row.
    panel->lock();
    t->rowHeader->setOffsets(60, 30);
    t->columnHeader->setOffsets(60, 30);
    panel->unlock();
    EXPECT_EQ((std::vector<int>{0, 1, 1, 8, 0, -10}), span(t->rowHeader));
    EXPECT_EQ(0, t->rowHeader->xOffset);
    EXPECT_EQ((std::vector<int>{1, 5, 0, 1, -10, 0}), span(t->columnHeader));
    EXPECT_EQ(0, t->columnHeader->yOffset);
}

TEST_F(TablePanelTest, OffsetsBeyondTheContentArePulledBack)
{
    GridTable* t = table("GRID", 6, 20);
    TablePanel* body = t->body;
    panel->lock();
    body->setOffsets(5000, 5000);
    panel->unlock();
    // The last column and row end exactly at the far edges, their last pixels shown: 300 - 156 and 400 - 119.
    EXPECT_EQ(144, body->xOffset);
    EXPECT_EQ(281, body->yOffset);
    EXPECT_EQ(5, body->endColumn - 1);
    EXPECT_EQ(19, body->endRow - 1);
    MWTComponent* last = body->cellAt(5, 19);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(body->bounds.width, last->bounds.x + last->bounds.width);
    EXPECT_EQ(body->bounds.height, last->bounds.y + last->bounds.height);
    // Content narrower than the panel: back to 0.
    GridTable* narrow = table("GRID", 2, 3);
    panel->lock();
    narrow->body->setOffsets(40, 40);
    panel->unlock();
    EXPECT_EQ(0, narrow->body->xOffset);
    EXPECT_EQ(0, narrow->body->yOffset);
}

TEST_F(TablePanelTest, ScrollingThroughAHundredRowsMakesNoMoreThanElevenCellsPerTemplate)
{
    GridTable* t = table("BARE", 1, 100);
    t->verticalScrollbar = nullptr;
    TablePanel* body = t->body;
    // Without bars the body is 200 x 150 - (0 + 0): ten rows of 20 would need 200; make it exactly ten high.
    panel->lock();
    t->setBounds(10, 100, 200, 200);
    int most = 0;
    for (int y = 0; y <= 1800; y += 7) {
        body->setOffsets(0, y);
        most = std::max(most, body->children.size());
    }
    panel->unlock();
    EXPECT_EQ(11, most);
    EXPECT_LE(t->created, 11 + 1);  // odd and even rows: at most six of each
    EXPECT_EQ(t->created, body->pooledCells());
}

TEST_F(TablePanelTest, ATableWithoutBarsKeepsItsOffsetsAtZero)
{
    GridTable* t = table("BARE", 6, 30);
    EXPECT_EQ(nullptr, t->verticalScrollbar);
    EXPECT_EQ(0, t->body->xOffset);
    EXPECT_EQ(0, t->body->yOffset);
    panel->lock();
    t->updateLayout(false);
    panel->unlock();
    EXPECT_EQ(0, t->body->yOffset);
    // Down without a bar down goes to the plain widget handling, which does nothing here.
    Event down(static_cast<Component*>(panel), 0, Event::KEY_PRESSED, 0, 0, plat::KEY_DOWN, 1005, 0);
    EXPECT_EQ(0, t->body->handleSkinEvent(Event::KEY_PRESSED, t->body, 0, 0, false, nullptr, &down));
}

TEST_F(TablePanelTest, KeysOnTheBodyScrollTheBars)
{
    GridTable* t = table("GRID", 10, 40);
    ASSERT_TRUE(t->body->requestFocus());
    Scrollbar* v = t->verticalScrollbar;
    Scrollbar* h = t->horizontalScrollbar;
    struct Row {
        const char* what;
        int key, modifiers;
        int x, y;
    };
    // 800 - 119 = 681 is the lowest value down, 500 - 156 = 344 across. At the bottom the body's last row ends at
    // its edge, so the offset the next layout hands back to the bar stays 681.
    const Row rows[] = {
        {"down a row", plat::KEY_DOWN, 0, 0, 20},
        {"page down", 34, 0, 0, 139},
        {"up a row", plat::KEY_UP, 0, 0, 119},
        {"page up", 33, 0, 0, 0},
        {"ctrl end", plat::KEY_END, plat::InputEvent::CONTROL, 0, 681},
        {"right a column", plat::KEY_RIGHT, 0, 50, 681},
        {"end across", plat::KEY_END, 0, 344, 681},
        {"left", plat::KEY_LEFT, 0, 294, 681},
        {"home across", plat::KEY_HOME, 0, 0, 681},
        {"ctrl home", plat::KEY_HOME, plat::InputEvent::CONTROL, 0, 0},
    };
    for (const Row& row : rows) {
        press(row.key, row.modifiers);
        EXPECT_EQ(row.x, h->value) << row.what;
        EXPECT_EQ(row.y, v->value) << row.what;
    }
    // The panels follow the bars.
    press(plat::KEY_DOWN);
    EXPECT_EQ(20, t->body->yOffset);
    EXPECT_EQ(1, t->body->firstRow);
    EXPECT_EQ(20, t->rowHeader->yOffset);
}

TEST_F(TablePanelTest, EnsureCellVisibleScrollsTheLeastAndTheTopEdgeWins)
{
    GridTable* t = table("GRID", 10, 40);
    Scrollbar* v = t->verticalScrollbar;
    panel->lock();
    t->ensureCellVisible(0, 10);  // rows 200..219 below a view of 119: bottom edge to the view's bottom
    EXPECT_EQ(220 - 119, v->value);
    t->ensureCellVisible(0, 2);  // above: its top edge to the top
    EXPECT_EQ(40, v->value);
    t->ensureCellVisible(0, 3);  // already in view
    EXPECT_EQ(40, v->value);
    t->tallRow = 12;
    t->tallHeight = 300;
    t->updateLayout(false);
    t->ensureCellVisible(0, 12);  // taller than the view
    EXPECT_EQ(240, v->value);
    t->ensureCellVisible(4, 0);
    // Column 4 ends at 250: its right edge to the view's right edge.
    EXPECT_EQ(94, t->horizontalScrollbar->value);
    panel->unlock();
}

TEST_F(TablePanelTest, ScrollToCellMakesItTheFirstVisible)
{
    GridTable* t = table("GRID", 10, 40);
    panel->lock();
    t->scrollToCell(3, 12);
    panel->unlock();
    EXPECT_EQ(150, t->horizontalScrollbar->value);
    EXPECT_EQ(240, t->verticalScrollbar->value);
    EXPECT_EQ(3, t->body->firstColumn);
    EXPECT_EQ(12, t->body->firstRow);
    EXPECT_EQ(0, t->body->startY);
}

TEST_F(TablePanelTest, EventsOfACellGoToTheTableWithItsPlace)
{
    GridTable* t = table("GRID", 3, 5);
    show();
    MWTComponent* cell = t->body->cellAt(1, 2);
    ASSERT_NE(nullptr, cell);
    click(cell, 10, 10);
    ASSERT_GE(t->events.size(), 2u);
    EXPECT_EQ(std::make_tuple(0, 1, 2, (int)Event::MOUSE_DOWN), t->events[0]);
    EXPECT_EQ(std::make_tuple(0, 1, 2, (int)Event::MOUSE_UP), t->events.back());
    // The row header's cells report with their kind.
    t->events.clear();
    click(t->rowHeader->cellAt(0, 3), 5, 5);
    ASSERT_FALSE(t->events.empty());
    EXPECT_EQ(std::make_tuple(1, 0, 3, (int)Event::MOUSE_DOWN), t->events[0]);
}

// The rows shrink under a held button cell, which leaves the show and never hears the release: its press ends as
// one taken out of the tree does, so that once on show again it does not look pressed.
TEST_F(TablePanelTest, AHeldCellThatLeavesTheShowIsUpOnceBack)
{
    GridTable* t = table("GRID", 1, 4, true);
    show();
    auto* held = dynamic_cast<Button*>(t->body->cellAt(0, 3));
    ASSERT_NE(nullptr, held);
    down(held, 5, 5);
    ASSERT_TRUE(held->isOn());
    auto rowsTo = [&](int rows) {
        panel->lock();
        t->rows = rows;
        t->body->setOffsets(0, 0);
        panel->unlock();
    };
    rowsTo(2);
    ASSERT_NE(t->body, held->parent) << "off show";
    // The release goes to what lies at that place now.
    up(t, 5, 70);
    rowsTo(4);
    show();
    ASSERT_EQ(held, t->body->cellAt(0, 3));
    EXPECT_FALSE(held->isOn());
    EXPECT_EQ(0, held->captureState);
}

} // namespace
