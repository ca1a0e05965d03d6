// test-labels: threads
// The list of my places and the bookmark name dialog on the pen panel with its map, as the skin makes them: the
// list shows the stored bookmarks with their distances, the chosen row in its highlight; a row chosen again and its
// buttons report to the command with the row; Escape closes it; a deleted bookmark leaves the store and the file
// and the next row is chosen; the name dialog shows the proposed name, keeps OK off while the name is empty and
// stores the name typed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "mawt/Point.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MPenBookMarkDlg.h"
#include "peloxmc/MPenBookMarkPositionDlg.h"
#include "peloxmc/UIBookmark.h"
#include "ReportingCommand.h"
#include "SearchPanelFixture.h"

namespace {

using RecordingCommand = dialogtest::ReportingCommand;

// The result area below the map (100 high) holds the list: a table of three rows 21 high over the strip "lcrows"
// (white rows, the chosen one yellow) and a row of seven buttons under it. The name dialog has its field, OK and
// Cancel.
const std::string LIST_SKIN = "IMAGE=lcrows\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
                              "C_LIST_RESULTS=com.tarnwell.peloxmc,MPenLocationTable,#none,0,0,1\n"
                              "R_LIST_RESULTS=0,0,200,63\n" +
                              searchtest::locationTableCells();

std::string listSkin()
{
    std::string skin = LIST_SKIN, shown = "PRESHOW=LIST_RESULTS";
    int x = 0;
    for (const char* button : {"BTN_START", "BTN_DEST", "BTN_VIA", "BTN_ADD", "BTN_DEL", "BTN_CALC", "BTN_CLOSE"}) {
        const std::string b(button);
        skin += "C_" + b + "=mwt,Button,#none,0,0,1\nR_" + b + "=" + std::to_string(x) + ",70,26,16\n";
        shown += "," + b;
        x += 28;
    }
    return skin + shown + "\n";
}

const char* const NAME_SKIN =
    "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
    "C_INP_NAME=mwt,TextField,#none,0,0,1\nR_INP_NAME=4,4,150,20\n"
    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=4,30,40,16\n"
    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=60,30,40,16\nPRESHOW=INP_NAME,BTN_OK,BTN_CANCEL\n";

class MPenBookMarkDlgTest : public SearchPanelFixture {
protected:
    void SetUp() override
    {
        leftOutDialog = "RESULTPANEL";
        moreSkin = "C_RESULTPANEL=mwt,MWTComponent,#none,0,0,2\nR_RESULTPANEL=0,60,200,100\n"
                   "C_BMLIST=com.tarnwell.peloxmc,MPenBookMarkDlg,bmlist,0,0,3\nR_BMLIST=0,0,200,100\n";
        root.write("app/skins/test/bmlist.prop", listSkin() + "IMG_COL_WIDTH=12\nR_MYPELOX_BOOKMARK_S0=8,0,8,8\n");
        // The fixture stands in for the name dialog; these tests have the real one.
        factory.first = [](const String& className) -> Object* {
            return className.endsWith(u".MPenBookMarkPositionDlg") ? new MPenBookMarkPositionDlg : nullptr;
        };
        SearchPanelFixture::SetUp();
        start("");
        map = mapPanel->maplet->map;
        // Read when the dialog is first opened: the name dialog gets its buttons.
        root.write("app/skins/test/bmpos.prop", NAME_SKIN);
    }
    void TearDown() override
    {
        SearchPanelFixture::TearDown();
        delete recorder;
    }
    UIBookmark* bookmarks() { return dynamic_cast<UIBookmark*>(pen()->getCommand(MMCPanel::COMMAND_BOOKMARK)); }
    // A bookmark at a raster point of the map, without a stored view.
    void storePlace(const char16_t* name, int x, int y)
    {
        pen()->store->insertSorted(new MMCBookmarks(String(name), map->xToWorld(x), map->yToWorld(y), 0, 0, 0, 0));
    }
    // Three bookmarks in name order: one at the middle of the view, two further away.
    void storeThree()
    {
        MapTransform* view = canvas()->getMapView();
        ASSERT_NE(nullptr, view);
        const int cx = view->centerX, cy = view->centerY;
        delete view;
        storePlace(u"Anchor", cx, cy);
        storePlace(u"Bridge", cx + map->rasterWidth / 10, cy);
        storePlace(u"Castle", cx + map->rasterWidth / 5, cy + map->rasterHeight / 5);
    }
    // The list opened through the panel with owner as its command, its result area shown.
    MPenBookMarkDlg* openList(UICommand* owner)
    {
        locked([&] {
            if (owner)
                pen()->showBookmarks(owner);
            else
                bookmarks()->showList();
            if (MWTComponent* area = pen()->findChild(String(u"RESULTPANEL")))
                area->setVisible(true);
        });
        show();
        return dynamic_cast<MPenBookMarkDlg*>(pen()->findChild(String(u"BMLIST")));
    }
    MPenBookMarkDlg* openRecorded()
    {
        recorder = new RecordingCommand(pen());
        return openList(recorder);
    }
    // A panel point inside row of the list's table.
    Point rowPoint(MPenBookMarkDlg* list, int row, int x)
    {
        MWTComponent* table = list->getTable();
        int px = x, py = row * searchtest::TABLE_ROW + searchtest::TABLE_ROW / 2;
        for (MWTComponent* p = table; p && p != mapPanel; p = p->parent) {
            px += p->bounds.x;
            py += p->bounds.y;
        }
        return Point(px, py);
    }
    void tapRow(MPenBookMarkDlg* list, int row)
    {
        const Point at = rowPoint(list, row, 150);
        stylus(plat::InputEvent::STYLUS_DOWN, at.x, at.y);
        stylus(plat::InputEvent::STYLUS_UP, at.x, at.y);
        show();
    }
    // Each row's text and distance, two blanks between.
    std::vector<std::string> rowTexts(MPenBookMarkDlg* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->getTable()->getRowCount(); ++i)
            out.push_back(narrow(list->getTable()->textAt(i)) + "  " + narrow(list->getTable()->distanceAt(i)));
        return out;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < pen()->store->size(); ++i)
            out.push_back(narrow(pen()->store->elementAt(i)->name));
        return out;
    }
    MPenBookMarkPositionDlg* nameDlg() { return dynamic_cast<MPenBookMarkPositionDlg*>(dialogOf(u"BMPOSITION")); }

    VLKPMap* map = nullptr;
    RecordingCommand* recorder = nullptr;
};

TEST_F(MPenBookMarkDlgTest, TheListShowsTheStoredBookmarksWithTheirDistancesAndTheFirstChosen)
{
    storeThree();
    MPenBookMarkDlg* list = openList(nullptr);
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(3, list->getRowCount());
    const std::vector<std::string> rows = rowTexts(list);
    // The first lies at the middle of the view: no way to it.
    EXPECT_EQ("Anchor  0", rows[0]);
    std::vector<long> metres;
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::string name = i == 1 ? "Bridge  " : "Castle  ";
        ASSERT_EQ(0u, rows[i].rfind(name, 0)) << rows[i];
        const std::string digits = rows[i].substr(name.size());
        ASSERT_FALSE(digits.empty());
        EXPECT_EQ(std::string::npos, digits.find_first_not_of("0123456789")) << "whole metres, no unit: " << rows[i];
        metres.push_back(std::stol(digits));
    }
    EXPECT_GT(metres[0], 0);
    EXPECT_GT(metres[1], metres[0]) << "the farther place";
    EXPECT_EQ(0, list->getTable()->getSelected());

    // The chosen row is yellow, the others white.
    const Point chosen = rowPoint(list, 0, 150);
    const Point other = rowPoint(list, 1, 150);
    EXPECT_EQ(searchtest::CHOICE_SELECTED, colourAt(chosen.x, chosen.y));
    EXPECT_EQ(searchtest::CHOICE_WHITE, colourAt(other.x, other.y));
}

// A bookmark imported from the account shows the account's icon in the image column the skin sizes; one stored on
// the device shows none; each row's distance in its own column.
TEST_F(MPenBookMarkDlgTest, AnImportedBookmarkShowsItsIconInTheImageColumn)
{
    storeThree();
    MMCBookmarks* imported = pen()->store->elementAt(1);
    imported->kind = MMCBookmarks::KIND_ACCOUNT;
    MPenBookMarkDlg* list = openList(nullptr);
    ASSERT_NE(nullptr, list);
    MLocationTable* table = list->getTable();
    EXPECT_EQ(u"MYPELOX_BOOKMARK_S0", std::u16string(table->imageKeyAt(1).c_str()));
    EXPECT_EQ(0, table->imageKeyAt(0).length());
    EXPECT_EQ(0, table->imageKeyAt(2).length());
    EXPECT_EQ(12, table->getColumnWidth(0)) << "the skin's image column";
    EXPECT_EQ(20, table->getColumnWidth(2)) << "the distance column";
    // The account's icon (yellow in the strip) in the middle of the second row's image cell, which is white.
    const Point icon = rowPoint(list, 1, 6);
    EXPECT_EQ(searchtest::CHOICE_SELECTED, colourAt(icon.x, icon.y));
    const Point plain = rowPoint(list, 2, 6);
    EXPECT_EQ(searchtest::CHOICE_WHITE, colourAt(plain.x, plain.y));
}

TEST_F(MPenBookMarkDlgTest, ARowChosenAgainReportsItsRow)
{
    storeThree();
    MPenBookMarkDlg* list = openRecorded();
    ASSERT_NE(nullptr, list);
    // Row 0 is chosen on opening: a tap on it chooses it again.
    tapRow(list, 0);
    tapRow(list, 2);
    EXPECT_EQ(2, list->getTable()->getSelected());
    tapRow(list, 2);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{MPenBookMarkDlg::CODE_ROW_AGAIN, 0},
                                                 {MPenBookMarkDlg::CODE_ROW_AGAIN, 2}}),
              recorder->reports);
    const Point chosen = rowPoint(list, 2, 150);
    EXPECT_EQ(searchtest::CHOICE_SELECTED, colourAt(chosen.x, chosen.y));
}

TEST_F(MPenBookMarkDlgTest, EnterChoosesTheSelectedRowAgain)
{
    storeThree();
    MPenBookMarkDlg* list = openRecorded();
    ASSERT_NE(nullptr, list);
    press(plat::KEY_RETURN);
    press(plat::KEY_DOWN);
    EXPECT_EQ(1, list->getTable()->getSelected());
    press(plat::KEY_RETURN);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{MPenBookMarkDlg::CODE_ROW_AGAIN, 0},
                                                 {MPenBookMarkDlg::CODE_ROW_AGAIN, 1}}),
              recorder->reports);
}

struct ButtonRow {
    const char* name;
    const char16_t* button;
    int code;
    // The value reported with the code: the chosen row, or 0.
    bool withRow;
};

class MPenBookMarkDlgButtonTest : public MPenBookMarkDlgTest, public ::testing::WithParamInterface<ButtonRow> {};

TEST_P(MPenBookMarkDlgButtonTest, TheButtonReportsItsCodeWithTheChosenRow)
{
    const ButtonRow& row = GetParam();
    storeThree();
    MPenBookMarkDlg* list = openRecorded();
    ASSERT_NE(nullptr, list);
    tapRow(list, 1);
    recorder->reports.clear();
    tap(list->findChild(String(row.button)));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{row.code, row.withRow ? 1 : 0}}), recorder->reports);
}

INSTANTIATE_TEST_SUITE_P(Rows, MPenBookMarkDlgButtonTest,
                         ::testing::Values(ButtonRow{"Start", u"BTN_START", 110, true},
                                           ButtonRow{"Destination", u"BTN_DEST", 111, true},
                                           ButtonRow{"Via", u"BTN_VIA", 112, true},
                                           ButtonRow{"Keep", u"BTN_ADD", 113, true},
                                           ButtonRow{"Close", u"BTN_CLOSE", 5, false}),
                         [](const ::testing::TestParamInfo<ButtonRow>& info) { return std::string(info.param.name); });

TEST_F(MPenBookMarkDlgTest, TheStartButtonMakesTheChosenBookmarkTheRoutesStart)
{
    storeThree();
    MPenBookMarkDlg* list = openList(nullptr);
    ASSERT_NE(nullptr, list);
    tapRow(list, 1);
    tap(list->findChild(String(u"BTN_START")));
    RoutePlan* plan = static_cast<RoutePlan*>(pen()->getServiceContext()->getRouteParams());
    ASSERT_NE(nullptr, plan);
    ASSERT_NE(nullptr, plan->startPosition);
    EXPECT_EQ("Bridge", narrow(plan->startPosition->text1));
}

TEST_F(MPenBookMarkDlgTest, EscapeClosesTheList)
{
    storeThree();
    MPenBookMarkDlg* list = openList(nullptr);
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(list->isVisible());
    press(plat::KEY_ESCAPE);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(0, list->getRowCount()) << "the hidden list lets its rows go";
    EXPECT_EQ((std::vector<std::string>{"Anchor", "Bridge", "Castle"}), names());

    // Opened again, it shows the store as it is then.
    storePlace(u"Dock", map->rasterWidth / 3, map->rasterHeight / 3);
    list = openList(nullptr);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(4, list->getRowCount());
}

TEST_F(MPenBookMarkDlgTest, DeletingTheChosenBookmarkChoosesTheNextAndWritesTheFile)
{
    storeThree();
    MPenBookMarkDlg* list = openList(nullptr);
    ASSERT_NE(nullptr, list);
    MWTComponent* del = list->findChild(String(u"BTN_DEL"));
    ASSERT_NE(nullptr, del);
    struct Step {
        int chosen;
        std::vector<std::string> left;
        // The row chosen afterwards, -1 for none.
        int after;
    };
    // The middle row: the one below moves up. The last row: the new last one. The only row: nothing.
    const Step steps[] = {{1, {"Anchor", "Castle"}, 1}, {1, {"Anchor"}, 0}, {0, {}, -1}};
    int saves = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.left.size());
        if (list->getTable()->getSelected() != step.chosen)
            tapRow(list, step.chosen);
        ASSERT_EQ(step.chosen, list->getTable()->getSelected());
        tap(del);
        EXPECT_EQ(step.left, names());
        EXPECT_EQ(step.left.size(), static_cast<size_t>(list->getRowCount()));
        EXPECT_EQ(step.after, list->getTable()->getSelected());
        EXPECT_EQ(++saves, pen()->saves);
        BookmarkManager reread;
        Exception* err = nullptr;
        reread.load(String(u"Ostrel_bm.bm3"), true, err);
        ASSERT_EQ(nullptr, err);
        EXPECT_EQ(static_cast<int>(step.left.size()), reread.size());
    }
    // Nothing chosen: nothing more to delete.
    tap(del);
    EXPECT_EQ(saves, pen()->saves);
}

TEST_F(MPenBookMarkDlgTest, TheNameDialogShowsTheProposedNameAndStoresIt)
{
    UICommand* command = nullptr;
    locked([&] { command = pen()->createBookmarkCommand(); });
    ASSERT_NE(nullptr, command);
    show();
    MPenBookMarkPositionDlg* dlg = nameDlg();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(dlg, pen()->getTopDlg());
    String shown;
    dlg->getName(shown);
    EXPECT_EQ("Proposed", narrow(shown));
    ASSERT_NE(nullptr, dlg->okButton);
    EXPECT_FALSE(dlg->okButton->isDisabled()) << "a proposed name can be kept as it is";
    press(plat::KEY_RETURN);
    EXPECT_EQ((std::vector<std::string>{"Proposed"}), names());
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(MPenBookMarkDlgTest, AnEmptyNameCannotBeKeptAndATypedOneIsStored)
{
    locked([&] { pen()->createBookmarkCommand(); });
    show();
    MPenBookMarkPositionDlg* dlg = nameDlg();
    ASSERT_NE(nullptr, dlg);
    for (size_t i = 0; i < std::string("Proposed").size(); ++i)
        press(plat::KEY_BACK);
    String shown;
    dlg->getName(shown);
    EXPECT_EQ("", narrow(shown));
    EXPECT_TRUE(dlg->okButton->isDisabled()) << "off as soon as the field is empty";
    press(plat::KEY_RETURN);
    EXPECT_TRUE(dlg->isVisible()) << "Enter does nothing while OK is off";
    EXPECT_TRUE(names().empty());

    type("quay");
    EXPECT_FALSE(dlg->okButton->isDisabled());
    dlg->getName(shown);
    tap(dlg->okButton);
    ASSERT_EQ(1u, names().size());
    EXPECT_EQ(narrow(shown), names()[0]);
    std::string lower = names()[0];
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ("quay", lower);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(MPenBookMarkDlgTest, CancelStoresNothing)
{
    locked([&] { pen()->createBookmarkCommand(); });
    show();
    MPenBookMarkPositionDlg* dlg = nameDlg();
    ASSERT_NE(nullptr, dlg);
    tap(dlg->findChild(String(u"BTN_CANCEL")));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(names().empty());
}

} // namespace
