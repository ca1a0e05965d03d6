// The list of the route's points, which nothing in the client opens, made by its skin name on the pen panel: it
// lists the start, the stops and the destination of the panel's route plan with the first reported; a tap reports a
// point; the left soft key opens the point menu, whose choices report their codes and fill the list again; the right
// soft key closes it; Delete and Backspace are taken and do nothing.
#include "peloxmc/MPenRoutePointsPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mwt/List.h"
#include "mwt/Menu.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/ServiceContext.h"
#include "PenDialogFixture.h"
#include "ReportingCommand.h"

namespace {

using Reports = std::vector<std::pair<int, int>>;
// The soft keys' codes as the keys arrive.
constexpr int VK_LEFT_SOFT = 164;
constexpr int VK_RIGHT_SOFT = 165;

using RecordingCommand = dialogtest::ReportingCommand;

// The panel's menu of items 16 high, the points menu's four entries; the list of points in its own skin.
const char* const PANEL_LINES =
    "C_MENU=mwt,Menu,#none,0,0,3\nR_MENU=0,20,80,40\nMENU_MENU_ARGS=ITEM,ITEM,ITEM,none,16,6,4\n"
    "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=none,none,Item\nITEM_LIPOS=0,0,0,0,0,1,2,0,0,0\nMAIN=Zoom,!ZOOM\n"
    "RTPOINTSMENU=Show,!RTPOINTSMENU0|Remove,!RTPOINTSMENU1|Start,!RTPOINTSMENU2|End,!RTPOINTSMENU3\n"
    "C_RTPOINTS=com.tarnwell.peloxmc,MPenRoutePointsPanel,rtpoints,0,0,3\nR_RTPOINTS=0,0,200,150\n";
const char* const POINTS_SKIN =
    "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
    "C_LIST_RESULTS=mwt,List,#none,0,0,1\nR_LIST_RESULTS=0,0,200,140\n"
    "LIST_RESULTS_ARGS=PBODY,none,none,none,none,none,none\nLIST_RESULTS_LIST_ARGS=CELL,CELL,none,16\n"
    "C_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\nCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "PRESHOW=LIST_RESULTS\n";

NamedPosition* point(const char16_t* name)
{
    NamedPosition* p = new NamedPosition(10.0, 50.0);
    p->text1 = String(name);
    return p;
}

class MPenRoutePointsPanelTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        extendSkin(PANEL_LINES);
        root.write("app/skins/test/rtpoints.prop", POINTS_SKIN);
        openPanel();
        command = std::make_unique<RecordingCommand>(pen());
        RoutePlan* plan = new RoutePlan;
        plan->setStartPosition(point(u"Home"));
        plan->viaPoints.addElement(point(u"Bakery"));
        plan->setDestPosition(point(u"Office"));
        pen()->getServiceContext()->setRouteParams(plan);
    }
    void TearDown() override
    {
        if (points)
            points->ui = nullptr;
        PenDialogFixture::TearDown();
    }
    // The panel made by the pen panel under its skin name and shown with the route's points.
    void openPoints()
    {
        panel->lock();
        points = dynamic_cast<MPenRoutePointsPanel*>(pen()->createDlg(command.get(), String(u"RTPOINTS")));
        if (points)
            points->showPoints();
        panel->unlock();
        show();
    }
    std::vector<std::u16string> rows()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < points->getList()->getRowCount(); ++i)
            out.emplace_back(points->getList()->itemAt(i).c_str());
        return out;
    }
    // A tap on the menu's entry of that name.
    void tapEntry(const char16_t* name)
    {
        Menu* menu = static_cast<Menu*>(pen()->getMenu());
        MWTComponent* item = menu->findItem(String(name));
        ASSERT_NE(nullptr, item);
        tap(item, 3, 3);
        pump();
    }

    std::unique_ptr<RecordingCommand> command;
    MPenRoutePointsPanel* points = nullptr;
};

TEST_F(MPenRoutePointsPanelTest, TheFactoryMakesItUnderItsName)
{
    std::unique_ptr<Object> made(pen()->createInstance(String(u"com.tarnwell.peloxmc.MPenRoutePointsPanel")));
    ASSERT_NE(nullptr, dynamic_cast<MPenRoutePointsPanel*>(made.get()));
    EXPECT_TRUE(made->instanceof(MPenRoutePointsPanel::CLASS_ID));
    EXPECT_TRUE(made->instanceof(OID_MCDIALOG));
}

TEST_F(MPenRoutePointsPanelTest, ThePointsAreListedInTheRoutesOrderWithTheFirstReported)
{
    openPoints();
    ASSERT_NE(nullptr, points);
    EXPECT_TRUE(points->isVisible());
    EXPECT_EQ((std::vector<std::u16string>{u"Home", u"Bakery", u"Office"}), rows());
    EXPECT_EQ(MPenRoutePointsPanel::ROW_HEIGHT, points->getList()->rowHeight);
    EXPECT_EQ(0, points->getList()->selected);
    EXPECT_EQ((Reports{{MPenRoutePointsPanel::CODE_SHOW, 0}}), command->reports);
    EXPECT_EQ(points->getList(), panel->focusOwner) << "the list has the focus";
}

TEST_F(MPenRoutePointsPanelTest, ATapReportsThePoint)
{
    openPoints();
    ASSERT_NE(nullptr, points);
    command->reports.clear();
    tap(points->getList(), 100, 2 * MPenRoutePointsPanel::ROW_HEIGHT + 10);
    EXPECT_EQ((Reports{{MPenRoutePointsPanel::CODE_SHOW, 2}}), command->reports);
}

struct EntryRow {
    const char* name;
    const char16_t* entry;
    int code;
};

class MPenRoutePointsMenuTest : public MPenRoutePointsPanelTest, public ::testing::WithParamInterface<EntryRow> {};

// The left soft key opens the point menu; an entry reports its code with the selected point, and all but showing
// fill the list again with that point still selected.
TEST_P(MPenRoutePointsMenuTest, AnEntryReportsItsCodeWithThePoint)
{
    openPoints();
    ASSERT_NE(nullptr, points);
    pressKey(plat::KEY_DOWN);
    command->reports.clear();
    pressKey(VK_LEFT_SOFT);
    ASSERT_TRUE(pen()->getMenu()->isVisible()) << "the point menu";
    ASSERT_NO_FATAL_FAILURE(tapEntry(GetParam().entry));
    EXPECT_FALSE(pen()->getMenu()->isVisible());
    ASSERT_FALSE(command->reports.empty());
    EXPECT_EQ(std::make_pair(GetParam().code, 1), command->reports[0]);
    EXPECT_EQ(1, points->getList()->selected);
    const size_t refilled = GetParam().code == MPenRoutePointsPanel::CODE_SHOW ? 1u : 2u;
    EXPECT_EQ(refilled, command->reports.size()) << "a refill reports its row again";
}

INSTANTIATE_TEST_SUITE_P(Entries, MPenRoutePointsMenuTest,
                         ::testing::Values(EntryRow{"Show", u"RTPOINTSMENU0", 101},
                                           EntryRow{"Remove", u"RTPOINTSMENU1", 104},
                                           EntryRow{"Start", u"RTPOINTSMENU2", 102},
                                           EntryRow{"End", u"RTPOINTSMENU3", 103}),
                         [](const ::testing::TestParamInfo<EntryRow>& info) { return info.param.name; });

TEST_F(MPenRoutePointsPanelTest, TheRightSoftKeyClosesAndDeleteDoesNothing)
{
    openPoints();
    ASSERT_NE(nullptr, points);
    command->reports.clear();
    pressKey(plat::KEY_DELETE);
    pressKey(plat::KEY_BACK);
    EXPECT_TRUE(command->reports.empty());
    EXPECT_EQ(3, points->getList()->getRowCount());
    pressKey(VK_RIGHT_SOFT);
    EXPECT_EQ((Reports{{MPenRoutePointsPanel::CODE_CLOSE, 0}}), command->reports);
}

} // namespace
