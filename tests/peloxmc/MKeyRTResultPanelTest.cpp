// test-labels: threads
// The keypad's route description headless in the keypad panel with route answers as the client reads them: the
// route's steps with the first one shown at once, the same route keeping its row, an emptied table filled again by
// the same route, the route result fixed in the strip, the route-points menu moving between the steps, the right
// soft key keeping the selected step (or closing the strip), and the arrows switching tabs.
#include "peloxmc/MKeyRTResultPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceRequestHandler.h"
#include "peloxmc/KeyResultListFixture.h"
#include "peloxmc/MKeyRouteDescriptionTable.h"
#include "peloxmc/RTResultSkin.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UISettings.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"
#include "support/AnswerRecords.h"

namespace {

using namespace keydialog;
using namespace keyresults;
namespace ar = answerrecords;
using Reports = std::vector<std::pair<int, int>>;

// The offset at moves all the positions together, so each step lies in a place of its own: at 3
// gives 13.0 and 53.0 degrees and the single point 1300, 1300.
ar::RouteStep step(int length, int duration, const char16_t* instruction, double at)
{
    ar::RouteStep s;
    s.length = length;
    s.duration = duration;
    s.instruction = instruction;
    s.longitude = 10.0 + at;
    s.latitude = 50.0 + at;
    s.points = {{1000.0 + 100 * at, 1000.0 + 100 * at}};
    s.properties = {{u"NodeTypeAsInt", u"0"}};
    return s;
}

// The description's skin: the route result dialog's table, distance label and texts under the keypad's table class.
std::string routeSkin(bool withMenu)
{
    std::string skin = rtresultskin::DIALOG;
    const std::string pen = "MPenRouteDescriptionTable";
    // The class name has to occur in the dialog's skin: without a match find gives npos and
    // replace throws out_of_range. Only the first occurrence is exchanged.
    skin.replace(skin.find(pen), pen.size(), "MKeyRouteDescriptionTable");
    return withMenu ? skin + "HAS_MENU=1\n" : skin;
}

// Keeps the route answers and the panel's locking in one place. A test first calls route(), which
// stores the answer in the service context, and then openRoute(), which takes it from there;
// opened in the other order, the description would not get that answer.
class MKeyRTResultPanelTest : public KeyResultListFixture {
protected:
    // The skin name keyroute has to match the file keyroute.prop that writeListSkins() puts under
    // the test skin.
    std::string listLines() override
    {
        return "C_RTRESULT=com.tarnwell.peloxmc,MKeyRTResultPanel,keyroute,0,0,3\nR_RTRESULT=0,12,200,28\n";
    }
    void writeListSkins() override { root.write("app/skins/test/keyroute.prop", routeSkin(true)); }
    // A route answer of four steps as the client decodes it, made the current one.
    RouteAnswer* route(const char16_t* id)
    {
        const std::vector<ar::RouteStep> steps{step(100, 70, u"Head north", 0), step(250, 3500, u"Turn left", 1),
                                               step(50, 30, u"Keep on", 2), step(40, 20, u"Arrive", 3)};
        // The steps are encoded as a whole service answer and decoded again below, so the
        // description works on records from the real reader and not on objects put together by
        // hand.
        const std::string frame =
            ar::genericAnswer(u"agent", 1, true, ar::serviceEnvelope(u"S", u"m", ar::routeResponse(id, steps, false)));
        // The reader starts at the third byte of the frame; the first two are left out.
        const std::string body = frame.substr(2);
        // The extra byte keeps the allocation above zero for an empty body; the stream is still
        // given only the body's own size.
        unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(body.size() + 1));
        std::memcpy(copy, body.data(), body.size());
        TPIO in(new ByteArrayInputStream(copy, static_cast<int>(body.size()), true), new ByteArrayOutputStream(8),
                nullptr);
        // The record has to outlive this method, because the route answer is built from pointers
        // obtained from it. Held by unique_ptr, it also stays at its address when a second route
        // makes the vector grow.
        answers.emplace_back(new VLKNamedRecord());
        Exception* err = nullptr;
        answers.back()->readAnswer(&in, err);
        // A failed expectation does not end the method, so the exception is still deleted; with
        // null the delete does nothing.
        EXPECT_EQ(nullptr, err);
        delete err;
        const int at = ServiceRequestHandler::responseIndex(answers.back().get());
        // A negative index means that no response was found, and null is then handed on instead of
        // reading an element.
        const MGeneric* response = at >= 0 ? answers.back()->getMGENERIC(at) : nullptr;
        RouteAnswer* answer = new RouteAnswer(nullptr, response, RoutingHandler::routeRecord(response));
        key()->getServiceContext()->setRouteAnswer(answer);
        return answer;
    }
    MKeyRTResultPanel* openRoute()
    {
        return openList<MKeyRTResultPanel>(u"RTRESULT", key()->getServiceContext()->getRouteAnswer());
    }
    // The panel is locked only for the change itself; show() runs after the lock is released.
    void setRoute(MKeyRTResultPanel* dlg, Object* answer)
    {
        panel->lock();
        dlg->setRoute(answer);
        panel->unlock();
        show();
    }
    void select(MKeyRTResultPanel* dlg, int row)
    {
        panel->lock();
        dlg->getTable()->selectRow(row, MRouteDescriptionTable::SELECT_ONLY, true);
        panel->unlock();
    }

    // As a member of the fixture this is destroyed only after TearDown() has run, so the records
    // are still there while the dialogs are taken down.
    std::vector<std::unique_ptr<VLKNamedRecord>> answers;
};

class MKeyRTResultPanelNoStripTest : public MKeyRTResultPanelTest {
protected:
    bool withStrip() override { return false; }
};

// The keypad panel on a screen of 192 dots per inch ("SCREEN_DPI") and the description's skin with "APPEND_COLUMN".
class MKeyRTResultPanelLookTest : public MKeyRTResultPanelTest {
protected:
    std::string dialogSkin() override { return MKeyRTResultPanelTest::dialogSkin() + "SCREEN_DPI=192\n"; }
    void writeListSkins() override
    {
        root.write("app/skins/test/keyroute.prop", routeSkin(true) + "APPEND_COLUMN=1\n");
    }
};

TEST_F(MKeyRTResultPanelTest, OnANormalScreenWithoutTheKeyTheTableKeepsItsSizesAndThreeColumns)
{
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(1, dlg->getTable()->getScale());
    EXPECT_EQ(3, dlg->getTable()->getColumnCount());
    // Three lines of 10 at scale 1; the test at 192 dots per inch expects the double, 60.
    EXPECT_EQ(30, dlg->getTable()->getRowsHeight(0, 0, 1));
}

TEST_F(MKeyRTResultPanelLookTest, AtHighResolutionTheTableDoublesAndTheAppendedColumnHoldsTheStepNumbers)
{
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    MRouteDescriptionTable* table = dlg->getTable();
    EXPECT_EQ(2, table->getScale());
    EXPECT_EQ(60, table->getRowsHeight(0, 0, 1)) << "three lines of 10, twice";
    EXPECT_EQ(40, table->getColumnWidth(0));
    EXPECT_TRUE(table->hasAppendColumn());
    ASSERT_EQ(4, table->getColumnCount());
    EXPECT_EQ(48, table->getColumnWidth(3)) << "24 wide without a skin width, twice";
    // The numbers count from 1 while the rows count from 0, so row 3 carries "4".
    EXPECT_EQ(u"1", std::u16string(table->numberAt(0).c_str()));
    EXPECT_EQ(u"4", std::u16string(table->numberAt(3).c_str()));
}

TEST_F(MKeyRTResultPanelTest, TheStepsFillTheTableWithTheFirstShownAtOnce)
{
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(dlg->instanceof(OID_KEYPAD_DIALOG));
    EXPECT_TRUE(dlg->cacheable);
    ASSERT_NE(nullptr, dynamic_cast<MKeyRouteDescriptionTable*>(dlg->getTable()));
    ASSERT_EQ(4, dlg->getTable()->getRowCount());
    EXPECT_EQ(u"Turn left", std::u16string(dlg->getTable()->instructionAt(1).c_str()));
    EXPECT_EQ(0, dlg->getTable()->getSelectedRow());
    // Nothing has been selected by the test yet: opening alone selects row 0 and reports it,
    // exactly once.
    EXPECT_EQ((Reports{{MKeyRTResultPanel::CODE_SHOW_STEP, 0}}), command->reports);
    EXPECT_EQ(dlg->getTable(), panel->focusOwner);
    EXPECT_EQ(u"(hidden)", leftText());
    EXPECT_EQ(u"Close", rightText());
}

TEST_F(MKeyRTResultPanelTest, TheSameRouteKeepsItsRowAndANewOneStartsAtTheFirst)
{
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    select(dlg, 2);
    // Cleared so that what select() reported is not counted with the reports of setting the route.
    command->reports.clear();
    setRoute(dlg, key()->getServiceContext()->getRouteAnswer());
    EXPECT_EQ(2, dlg->getTable()->getSelectedRow());
    // The row is reported again although it has not changed.
    EXPECT_EQ((Reports{{MKeyRTResultPanel::CODE_SHOW_STEP, 2}}), command->reports);

    // R-2 has the same four steps as R-1, so the return to row 0 comes from the route being
    // another one and not from different rows. The argument is evaluated first, so the new answer
    // is already current when the dialog gets it.
    setRoute(dlg, route(u"R-2"));
    EXPECT_EQ(0, dlg->getTable()->getSelectedRow());
}

TEST_F(MKeyRTResultPanelTest, AnEmptiedTableIsFilledAgainByTheSameRoute)
{
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    panel->lock();
    dlg->refreshTable();
    panel->unlock();
    EXPECT_EQ(0, dlg->getTable()->getRowCount());
    // The answer is the one shown before, so recognising it must not be enough to skip the
    // filling: the table would stay at 0 rows.
    setRoute(dlg, key()->getServiceContext()->getRouteAnswer());
    EXPECT_EQ(4, dlg->getTable()->getRowCount());
}

TEST_F(MKeyRTResultPanelTest, TheRouteResultIsFixedInTheStripWithItsTableEmptied)
{
    route(u"R-1");
    panel->lock();
    // Goes through the panel's own call instead of openRoute(), so the dialog has to be fetched
    // from the strip and entered in opened by hand.
    key()->showRouteResult();
    panel->unlock();
    show();
    MKeyRTResultPanel* dlg = dynamic_cast<MKeyRTResultPanel*>(strip()->getCurrentList());
    ASSERT_NE(nullptr, dlg);
    opened.push_back(dlg);
    EXPECT_EQ(0, dlg->getTable()->getRowCount());
    // The list is the strip's current one although its tab is disabled, the state a list has after
    // being attached inactive.
    EXPECT_TRUE(strip()->getCurrentButton()->isDisabled());
}

// One menu choice with the row selected afterwards and the exact reports it leaves, where an empty
// list means that nothing may be reported.
struct MenuRow {
    const char* name;
    const char16_t* entry;
    int selected;
    Reports reports;
};

class MKeyRTResultPanelMenuTest : public MKeyRTResultPanelTest, public ::testing::WithParamInterface<MenuRow> {};

// The second row is selected when the entry is chosen.
TEST_P(MKeyRTResultPanelMenuTest, TheRoutePointsMenuMovesBetweenTheSteps)
{
    const MenuRow& row = GetParam();
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    // Row 1 has a neighbour on both sides, so Previous can reach 0 and Next can reach 2 without
    // meeting an end of the table.
    select(dlg, 1);
    command->reports.clear();
    chooseFromMenu(row.entry);
    EXPECT_EQ(row.selected, dlg->getTable()->getSelectedRow());
    EXPECT_EQ(row.reports, command->reports);
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(dlg->getTable(), panel->focusOwner);
    EXPECT_TRUE(key()->chosen.empty()) << "the choice was the description's";
}

// Moving changes the selection without a report; only Show reports, with the unchanged row 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, MKeyRTResultPanelMenuTest,
    ::testing::Values(MenuRow{"Previous", u"RTPOINTSMENU0", 0, {}}, MenuRow{"Next", u"RTPOINTSMENU1", 2, {}},
                      MenuRow{"Show", u"RTPOINTSMENU2", 1, {{MKeyRTResultPanel::CODE_SHOW_STEP, 1}}}),
    [](const ::testing::TestParamInfo<MenuRow>& info) { return info.param.name; });

TEST_F(MKeyRTResultPanelNoStripTest, TheRightSoftKeyKeepsTheSelectedStepAndReportsTheClose)
{
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    select(dlg, 3);
    command->reports.clear();
    pressKey(VK_RIGHT_SOFT);
    EXPECT_EQ(3, key()->getSelectedRoutePoint());
    // The report carries 0 and not the row; the step is passed on through getSelectedRoutePoint(),
    // which gives 3.
    EXPECT_EQ((Reports{{MKeyRTResultPanel::CODE_CLOSE, 0}}), command->reports);
}

TEST_F(MKeyRTResultPanelTest, WithAStripTheRightSoftKeyClosesTheWholeStrip)
{
    route(u"R-1");
    MKeyRTResultPanel* dlg = openRoute();
    ASSERT_NE(nullptr, dlg);
    command->reports.clear();
    pressKey(VK_RIGHT_SOFT);
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_FALSE(dlg->isVisible());
    // With a strip the key hides the strip and the list together and sends no close report, unlike
    // the case without one.
    EXPECT_TRUE(command->reports.empty());
}

struct ArrowRow {
    const char* name;
    int vk;
};

class MKeyRTResultPanelArrowTest : public MKeyRTResultPanelTest, public ::testing::WithParamInterface<ArrowRow> {};

// Only the bookmarks' tab and this one are enabled: either way the neighbour is the bookmarks' tab.
TEST_P(MKeyRTResultPanelArrowTest, AnArrowSwitchesToTheNeighbouringTab)
{
    route(u"R-1");
    ASSERT_NE(nullptr, openRoute());
    // Forgets whatever opening the route recorded, so the list holds only what the arrow opens.
    lists()->opened.clear();
    pressKey(GetParam().vk);
    EXPECT_EQ(std::vector<std::string>{"bookmarks"}, lists()->opened);
}

// Left passes over the disabled tab of the found places, right wraps around from the last tab;
// both must open the bookmarks exactly once.
INSTANTIATE_TEST_SUITE_P(Rows, MKeyRTResultPanelArrowTest,
                         ::testing::Values(ArrowRow{"LeftPastTheDisabledPlaces", VK_LEFT},
                                           ArrowRow{"RightAroundToTheFirst", VK_RIGHT}),
                         [](const ::testing::TestParamInfo<ArrowRow>& info) { return info.param.name; });

} // namespace
