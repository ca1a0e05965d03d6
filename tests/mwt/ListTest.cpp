// The gallery's list (100 x 100, rows 20 high, its own scroll bar 8 wide with arrows of 8): selection by keys and
// stylus reported as 701, the look of the selected row with and without the focus on the screen, and a list of
// 10,000 rows scrolled by keys and by dragging the thumb with only the visible cells ever made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mawt/Event.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/Scrollbar.h"
#include "platform/display/Display.h"
#include "mwt/TablePanel.h"
#include "platform/display/InputEvent.h"
#include "support/WidgetGallery.h"

namespace {

class ListTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        list = dynamic_cast<List*>(widget("ROWS"));
        ASSERT_NE(nullptr, list);
    }
    void fill(int n)
    {
        panel->lock();
        for (int i = 0; i < n; ++i) {
            String text(u"Row ");
            text.append(i);
            list->addItem(text, nullptr);
        }
        list->updateLayout(true);
        panel->unlock();
        show();
    }
    std::vector<std::tuple<int, int, bool>> selections()
    {
        std::vector<std::tuple<int, int, bool>> out;
        for (const auto& s : reports(List::SELECTED_EVENT))
            out.push_back(std::make_tuple(s.x, s.y, s.flag));
        return out;
    }
    // The text shown by the cell of a row, or "" when the row has no cell on show.
    std::u16string shown(int row)
    {
        MWTComponent* cell = list->body->cellAt(0, row);
        if (!cell)
            return u"";
        Label* label = static_cast<LIButton*>(cell)->label;
        return std::u16string(label->lineAt(0).c_str());
    }
    static std::u16string rowText(int i)
    {
        std::u16string out = u"Row ";
        for (char c : std::to_string(i))
            out += (char16_t)c;
        return out;
    }
    List* list = nullptr;
};

TEST_F(ListTest, TheSkinGivesTemplatesRowHeightAndParts)
{
    EXPECT_EQ(20, list->rowHeight);
    ASSERT_NE(nullptr, list->cellTemplate);
    ASSERT_NE(nullptr, list->selectedFocusTemplate);
    ASSERT_NE(nullptr, list->selectedTemplate);
    EXPECT_NE(list->selectedTemplate, list->selectedFocusTemplate);
    // Templates are made but never shown.
    EXPECT_FALSE(list->children.contains(list->cellTemplate));
    EXPECT_TRUE(list->isFocusable());
    EXPECT_FALSE(list->body->isFocusable());
    EXPECT_EQ(-1, list->selected);
    EXPECT_EQ(gallery, list->listener);
    EXPECT_TRUE(list->instanceof(615));
    EXPECT_TRUE(list->instanceof(622));
    EXPECT_TRUE(list->cellTemplate->instanceof(614));
    EXPECT_TRUE(list->cellTemplate->instanceof(611));
}

TEST_F(ListTest, KeysMoveTheSelectionAndReportIt)
{
    fill(3);
    ASSERT_TRUE(list->requestFocus());
    struct Row {
        const char* what;
        int key;
        int selected;
        std::vector<std::tuple<int, int, bool>> reported;
    };
    const Row rows[] = {
        {"up with no selection: nothing", plat::KEY_UP, -1, {}},
        {"down with no selection: the first row", plat::KEY_DOWN, 0, {{0, 1005, false}}},
        {"end", plat::KEY_END, 2, {{2, 1001, false}}},
        {"down at the end: nothing", plat::KEY_DOWN, 2, {}},
        {"return confirms", plat::KEY_RETURN, 2, {{2, 13, true}}},
        {"home", plat::KEY_HOME, 0, {{0, 1000, false}}},
        {"up at the top: nothing", plat::KEY_UP, 0, {}},
    };
    for (const Row& row : rows) {
        gallery->seen.clear();
        press(row.key);
        EXPECT_EQ(row.selected, list->selected) << row.what;
        EXPECT_EQ(row.reported, selections()) << row.what;
        // The key is forgotten once a selection was made.
        if (!row.reported.empty()) {
            EXPECT_EQ(0, list->lastKey) << row.what;
        }
    }
    // The action key confirms as Return does.
    gallery->seen.clear();
    Event action(static_cast<Component*>(panel), 0, Event::KEY_PRESSED, 0, 0, 0, 167, 0);
    EXPECT_EQ(1, list->handleSkinEvent(Event::KEY_PRESSED, list, 0, 0, false, nullptr, &action));
    EXPECT_EQ((std::vector<std::tuple<int, int, bool>>{{0, 167, true}}), selections());
}

TEST_F(ListTest, HomeAndEndOnAnEmptyListKeepNoSelection)
{
    ASSERT_TRUE(list->requestFocus());
    press(plat::KEY_END);
    press(plat::KEY_DOWN);
    press(plat::KEY_HOME);
    EXPECT_EQ(-1, list->selected);
    EXPECT_TRUE(selections().empty());
}

TEST_F(ListTest, AListEmptiedAndFilledAgainOpensAtItsTop)
{
    fill(20);
    ASSERT_TRUE(list->requestFocus());
    press(plat::KEY_END);
    ASSERT_GT(list->body->yOffset, 0);
    ASSERT_GT(list->verticalScrollbar->value, 0);
    panel->lock();
    list->removeAll();
    panel->unlock();
    show();
    EXPECT_FALSE(list->verticalScrollbar->isVisible());
    fill(20);
    EXPECT_TRUE(list->verticalScrollbar->isVisible());
    EXPECT_EQ(0, list->verticalScrollbar->value);
    EXPECT_EQ(0, list->body->yOffset);
    EXPECT_EQ(u"Row 0", shown(0));
}

TEST_F(ListTest, AStylusReleaseOnARowSelectsItWithoutAKey)
{
    fill(4);
    MWTComponent* cell = list->body->cellAt(0, 2);
    ASSERT_NE(nullptr, cell);
    click(cell, 50, 10);
    EXPECT_EQ(2, list->selected);
    EXPECT_EQ((std::vector<std::tuple<int, int, bool>>{{2, 0, true}}), selections());
    // The press gave the list the focus.
    EXPECT_EQ(list, panel->focusOwner);
}

TEST_F(ListTest, APressThatFocusesTheListKeepsThePointerOnItsCellUntilTheRelease)
{
    fill(4);
    ASSERT_NE(list, panel->focusOwner);
    MWTComponent* cell = list->body->cellAt(0, 1);
    ASSERT_NE(nullptr, cell);
    // Gaining the focus rebuilds the cells while the press is being handled.
    down(cell, 50, 10);
    EXPECT_EQ(list, panel->focusOwner);
    EXPECT_EQ(1, cell->captureState);
    drag(list, 20, 200);
    up(list, 20, 200);
    EXPECT_EQ(0, cell->captureState);
    // The release outside still reports from the cell, and the list selects its row.
    EXPECT_EQ(1, list->selected);
    EXPECT_EQ((std::vector<std::tuple<int, int, bool>>{{1, 0, true}}), selections());
}

// Rows change while a row is held with the stylus off the list (items arriving from elsewhere): the cells are laid
// out again under the held one. A held row still on show hears the release; one that went ends its press. Either way
// the next press goes where it is made.
TEST_F(ListTest, ARowHeldWhileTheRowsChangeLetsThePointerGoOnTheRelease)
{
    struct Row {
        const char* what;
        int held;
        // While the stylus is held: the rows go first (replaced), then this many rows are added.
        bool replaced;
        int added;
        int selected;
    };
    const Row rows[] = {
        {"a row is added", 1, false, 1, 1},
        {"the rows are replaced by fewer", 3, true, 2, -1},
    };
    for (const Row& row : rows) {
        panel->lock();
        list->removeAll();
        panel->unlock();
        fill(4);
        MWTComponent* cell = list->body->cellAt(0, row.held);
        ASSERT_NE(nullptr, cell) << row.what;
        down(cell, 50, 10);
        drag(list, 20, 200);
        if (row.replaced) {
            panel->lock();
            list->removeAll();
            panel->unlock();
        }
        fill(row.added);
        up(list, 20, 200);
        EXPECT_EQ(0, cell->captureState) << row.what;
        EXPECT_EQ(row.selected, list->selected) << row.what;
        // The list has four rows again and the pointer passes over every one of them on its way to the button.
        panel->lock();
        list->removeAll();
        panel->unlock();
        fill(4);
        for (int y = 10; y < 100; y += 20)
            drag(list, 50, y);
        gallery->seen.clear();
        click(widget("OK"), 4, 4);
        EXPECT_EQ(1u, reports(Event::MOUSE_DOWN).size()) << row.what;
        EXPECT_EQ(1u, reports(Event::MOUSE_UP).size()) << row.what;
    }
}

TEST_F(ListTest, TheSelectedRowLooksFocusedOnlyWhileTheListHasTheFocus)
{
    fill(4);
    list->select(1, 0, false);
    show();
    EXPECT_EQ(WHITE, colourAt(list, 90, 5));
    EXPECT_EQ(GREY, colourAt(list, 90, 25));
    EXPECT_EQ(WHITE, colourAt(list, 90, 45));
    ASSERT_TRUE(list->requestFocus());
    show();
    EXPECT_EQ(CYAN, colourAt(list, 90, 25));
    // The row texts in the label's colour: the selected row's cell is drawn pressed.
    int black = 0, red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            black += colourAt(list, x, y) == 0x000000;
            red += colourAt(list, x, 20 + y) == 0xFF0000;
        }
    EXPECT_GT(black, 10);
    EXPECT_GT(red, 10);
    // The gallery's own scroll bar shows a fifth of its range for the screenshot.
    MWTComponent* bar = widget("VBAR");
    bar->handleSkinEvent(Scrollbar::SET_RANGE, nullptr, 1000, 200, false, nullptr, nullptr);
    bar->handleSkinEvent(Scrollbar::SET_VALUE, nullptr, 300, 0, false, nullptr, nullptr);
    show();
    // OSTREL_GALLERY_PNG names a file to keep the screenshot of the gallery in (see the README).
    const char* keep = getenv("OSTREL_GALLERY_PNG");
    EXPECT_TRUE(plat::Display::get().savePng(keep ? std::string(keep) : root.file("gallery.png")));
}

TEST_F(ListTest, WithTheScrollBarShownRowsFillTheSpaceLeftOfIt)
{
    fill(3);
    EXPECT_FALSE(list->verticalScrollbar->isVisible());
    EXPECT_EQ(100, list->getColumnsWidth(0, 0, 1));
    fill(10);
    ASSERT_TRUE(list->verticalScrollbar->isVisible());
    EXPECT_EQ(92, list->verticalScrollbar->bounds.x);
    EXPECT_EQ(91, list->getColumnsWidth(0, 0, 1));
    EXPECT_EQ(91, list->body->cellAt(0, 0)->bounds.width);
    // A row wider than that widens the column.
    panel->lock();
    list->addItem(String(u"A row far wider than the list itself"), nullptr);
    panel->unlock();
    show();
    EXPECT_GT(list->contentWidth, 91);
    EXPECT_EQ(list->contentWidth, list->getColumnsWidth(0, 0, 1));
}

TEST_F(ListTest, RemoveAllClearsItemsAndSelectionAndIndexOfFindsItems)
{
    fill(5);
    String third(u"Row 2");
    EXPECT_EQ(2, list->indexOf(&third));
    String none(u"Row 9");
    EXPECT_EQ(-1, list->indexOf(&none));
    list->select(3, 0, true);
    panel->lock();
    list->removeAll();
    panel->unlock();
    EXPECT_EQ(-1, list->selected);
    EXPECT_EQ(0, list->getRowCount());
    EXPECT_EQ(0, list->contentWidth);
    EXPECT_EQ(-1, list->indexOf(&third));
    EXPECT_EQ(0, list->body->children.size());
}

TEST_F(ListTest, ACellThatCannotBeMadeIsLoggedAndLeftOut)
{
    list->cellTemplate->setName(String(u"NOSUCHCELL"));
    fill(2);
    EXPECT_NE(std::string::npos, logText().find("List::createCell() failed for NOSUCHCELL"));
    EXPECT_EQ(nullptr, list->body->cellAt(0, 0));
    list->cellTemplate->setName(String(u"CELL"));
}

// A list whose skin gives it a header above the rows: the header's cell is made, laid out and painted while the
// list is empty, once it has items and again after they are removed.
TEST_F(ListTest, AHeaderRowIsShownOverAnEmptyListAndOverItems)
{
    panel->lock();
    List* headed = dynamic_cast<List*>(gallery->findCreatedChild(String(u"HROWS"), true));
    if (headed)
        headed->setVisible(true);
    panel->unlock();
    ASSERT_NE(nullptr, headed);
    ASSERT_NE(nullptr, headed->columnHeader);
    list = headed;
    show();
    MWTComponent* header = headed->columnHeader->cellAt(0, 0);
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(0, headed->columnHeader->bounds.y);
    EXPECT_EQ(20, headed->columnHeader->bounds.height);
    EXPECT_EQ(20, headed->body->bounds.y);
    EXPECT_EQ(0, headed->body->children.size());
    EXPECT_EQ(WHITE, colourAt(headed, 90, 5));
    fill(3);
    ASSERT_NE(nullptr, headed->columnHeader->cellAt(0, 0));
    EXPECT_EQ(u"Row 0", shown(0));
    EXPECT_EQ(u"Row 2", shown(2));
    headed->select(1, 0, false);
    show();
    EXPECT_EQ(GREY, colourAt(headed, 90, 20 + 25));
    panel->lock();
    headed->removeAll();
    panel->unlock();
    show();
    EXPECT_NE(nullptr, headed->columnHeader->cellAt(0, 0));
    EXPECT_EQ(0, headed->body->children.size());
}

TEST_F(ListTest, TenThousandRowsScrollWithOnlyTheVisibleCellsMade)
{
    fill(10000);
    ASSERT_TRUE(list->requestFocus());
    Scrollbar* bar = list->verticalScrollbar;
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(200000, bar->maximum);
    EXPECT_EQ(u"Row 0", shown(0));
    // Keys: end, then up through the rows above.
    press(plat::KEY_END);
    EXPECT_EQ(9999, list->selected);
    EXPECT_EQ(rowText(9999), shown(9999));
    EXPECT_EQ(rowText(9995), shown(9995));
    for (int i = 0; i < 30; ++i)
        press(plat::KEY_UP);
    EXPECT_EQ(9969, list->selected);
    EXPECT_EQ(9969 * 20, bar->value);
    EXPECT_EQ(rowText(9969), shown(9969));
    show();
    EXPECT_EQ(CYAN, colourAt(list, 88, 5));
    // Dragging the thumb (8 long at the least on a track of 84) to the middle of the track.
    const int thumbY = bar->thumb->bounds.y;
    down(bar, 4, thumbY + 2);
    ASSERT_EQ(2, bar->dragAnchor);
    drag(bar, 4, 8 + 42 + 2);
    up(bar, 4, 8 + 42 + 2);
    // 42 x 200,000 / 84
    EXPECT_EQ(100000, bar->value);
    EXPECT_EQ(5000, list->body->firstRow);
    EXPECT_EQ(rowText(5000), shown(5000));
    EXPECT_EQ(rowText(5004), shown(5004));
    show();
    EXPECT_EQ(WHITE, colourAt(list, 88, 5));
    // Only the rows on show were ever made: six of the plain template (five rows and one cut), one selected.
    EXPECT_LE(list->body->pooledCells(), 7);
    // The list made nothing else: its body, its scroll bar, three templates and the pooled cells.
    EXPECT_EQ(list->body->pooledCells() + 5, list->createdChildren.size());
}

} // namespace
