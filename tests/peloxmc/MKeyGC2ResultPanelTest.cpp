// test-labels: threads
// The keypad's list of found places headless in the keypad panel: the answer's places in the order of their texts
// with the first selected and shown, an unusable answer leaving the list as it was, a moved selection shown on the
// map, a chosen place outside the view arming the list, the soft keys closing the strip (or reporting the close without one), the arrows switching tabs, and the
// outcome of a finished choice.
#include "peloxmc/MKeyGC2ResultPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "peloxmc/KeyResultListFixture.h"

namespace {

using namespace keydialog;
using namespace keyresults;
using Reports = std::vector<std::pair<int, int>>;

class MKeyGC2ResultPanelTest : public KeyResultListFixture {
protected:
    std::string listLines() override
    {
        return "C_GC2RESULT=com.tarnwell.peloxmc,MKeyGC2ResultPanel,gc2list,0,0,3\nR_GC2RESULT=0,12,200,28\n";
    }
    void writeListSkins() override { root.write("app/skins/test/gc2list.prop", LIST_SKIN); }
    MKeyGC2ResultPanel* openPlaces(FoundPlaces* answer) { return openList<MKeyGC2ResultPanel>(u"GC2RESULT", answer); }

    FoundPlaces places{{u"Oak", u"Birch", u"Elm"}};
};

class MKeyGC2ResultPanelMenuTest : public MKeyGC2ResultPanelTest {
protected:
    void writeListSkins() override { root.write("app/skins/test/gc2list.prop", std::string(LIST_SKIN) + "HAS_MENU=1\n"); }
};

class MKeyGC2ResultPanelNoStripTest : public MKeyGC2ResultPanelTest {
protected:
    bool withStrip() override { return false; }
};

// One place at a world position (arc minutes).
class PlaceAt : public FoundPlaces {
public:
    PlaceAt(double x, double y) : FoundPlaces({u"Here"}), x(x), y(y) {}
    double longitude(int) const override { return x; }
    double latitude(int) const override { return y; }
    double x, y;
};

struct ArmRow {
    const char* name;
    bool outside;
};

class MKeyGC2ResultPanelArmTest : public MKeyGC2ResultPanelTest, public ::testing::WithParamInterface<ArmRow> {};

// On the served map: Enter activates the chosen place, which the map then shows; a place that lay outside the view
// arms the list again, so that the next Enter shows it again; one inside leaves it disarmed.
TEST_P(MKeyGC2ResultPanelArmTest, AChosenPlaceOutsideTheViewArmsTheList)
{
    ASSERT_NO_FATAL_FAILURE(showBlankMap());
    VLKPMap* map = mapPanel->maplet->map;
    MapTransform* view = canvas()->getMapView();
    ASSERT_NE(nullptr, view);
    const int x = GetParam().outside ? view->centerX + map->rasterWidth : view->centerX;
    PlaceAt place(map->xToWorld(x), map->yToWorld(view->centerY));
    delete view;
    MKeyGC2ResultPanel* list = openPlaces(&place);
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(list->getList()->isArmed()) << "armed on opening";
    pressKey(VK_RETURN);
    EXPECT_EQ(GetParam().outside, list->getList()->isArmed());
}

INSTANTIATE_TEST_SUITE_P(Places, MKeyGC2ResultPanelArmTest,
                         ::testing::Values(ArmRow{"InsideTheView", false}, ArmRow{"OutsideTheView", true}),
                         [](const ::testing::TestParamInfo<ArmRow>& info) { return info.param.name; });

TEST_F(MKeyGC2ResultPanelTest, ThePlacesComeInTheOrderOfTheirTextsWithTheFirstShown)
{
    const int refreshes = key()->commandStateUpdates;
    MKeyGC2ResultPanel* list = openPlaces(&places);
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list->getList());
    EXPECT_EQ((std::vector<std::u16string>{u"Birch  1 km", u"Elm  2 km", u"Oak  0 km"}), rowTexts(list->getList()));
    EXPECT_EQ(0, list->getList()->getSelected());
    EXPECT_EQ(std::vector<std::string>{"result shown"}, lists()->opened) << "the first row is shown at once";
    EXPECT_GT(key()->commandStateUpdates, refreshes);
    EXPECT_EQ(list, strip()->getCurrentList());
    EXPECT_EQ(u"(hidden)", leftText());
    EXPECT_EQ(u"Close", rightText());
}

TEST_F(MKeyGC2ResultPanelTest, AnUnusableAnswerLeavesTheListAsItWas)
{
    MKeyGC2ResultPanel* list = openPlaces(&places);
    ASSERT_NE(nullptr, list);
    FoundPlaces other({u"Ash"});
    other.makeUnusable();
    panel->lock();
    list->setResults(&other);
    list->setResults(nullptr);
    panel->unlock();
    EXPECT_EQ(3, list->getList()->getRowCount());
    EXPECT_TRUE(list->isVisible());
}

TEST_F(MKeyGC2ResultPanelTest, AMovedSelectionIsShownOnTheMap)
{
    MKeyGC2ResultPanel* list = openPlaces(&places);
    ASSERT_NE(nullptr, list);
    lists()->opened.clear();
    pressKey(VK_DOWN);
    EXPECT_EQ(1, list->getList()->getSelected());
    EXPECT_EQ(std::vector<std::string>{"result shown"}, lists()->opened);
}

// The list keeps the entries the menu holds, the bookmark menu's: "8" is the key hint of its second entry.
TEST_F(MKeyGC2ResultPanelMenuTest, ATypedCharacterGoesToTheMenusKeyHints)
{
    panel->lock();
    key()->setMenu(MKeyPanel::MENU_BOOKMARKS);
    panel->unlock();
    ASSERT_NE(nullptr, openPlaces(&places));
    pressKey('8');
    EXPECT_EQ(std::vector<std::u16string>{u"BOOKMARKS1"}, key()->chosen);
    EXPECT_TRUE(command->reports.empty());
}

TEST_F(MKeyGC2ResultPanelTest, TheRightSoftKeyClosesTheWholeStrip)
{
    MKeyGC2ResultPanel* list = openPlaces(&places);
    ASSERT_NE(nullptr, list);
    pressKey(VK_RIGHT_SOFT);
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(command->reports.empty()) << "the strip closes, not the list's command";
}

struct ArrowRow {
    const char* name;
    int vk;
};

class MKeyGC2ResultPanelArrowTest : public MKeyGC2ResultPanelTest, public ::testing::WithParamInterface<ArrowRow> {};

// Only the bookmarks' tab and this one are enabled: either way the neighbour is the bookmarks' tab.
TEST_P(MKeyGC2ResultPanelArrowTest, AnArrowSwitchesToTheNeighbouringTab)
{
    ASSERT_NE(nullptr, openPlaces(&places));
    lists()->opened.clear();
    pressKey(GetParam().vk);
    EXPECT_EQ(std::vector<std::string>{"bookmarks"}, lists()->opened);
}

INSTANTIATE_TEST_SUITE_P(Rows, MKeyGC2ResultPanelArrowTest,
                         ::testing::Values(ArrowRow{"Left", VK_LEFT}, ArrowRow{"RightPastTheDisabledRoute", VK_RIGHT}),
                         [](const ::testing::TestParamInfo<ArrowRow>& info) { return info.param.name; });

struct SoftKeyRow {
    const char* name;
    int vk;
};

class MKeyGC2ResultPanelSoftKeyTest : public MKeyGC2ResultPanelNoStripTest,
                                      public ::testing::WithParamInterface<SoftKeyRow> {};

TEST_P(MKeyGC2ResultPanelSoftKeyTest, WithoutAStripASoftKeyReportsTheClose)
{
    ASSERT_NE(nullptr, openPlaces(&places));
    pressKey(GetParam().vk);
    EXPECT_EQ((Reports{{UICommand::EVENT_NEGATIVE, -1}}), command->reports);
}

INSTANTIATE_TEST_SUITE_P(Rows, MKeyGC2ResultPanelSoftKeyTest,
                         ::testing::Values(SoftKeyRow{"Left", VK_LEFT_SOFT}, SoftKeyRow{"Right", VK_RIGHT_SOFT}),
                         [](const ::testing::TestParamInfo<SoftKeyRow>& info) { return info.param.name; });

TEST_F(MKeyGC2ResultPanelNoStripTest, AFinishedChoiceReportsItsRowAndNoRowTheClose)
{
    MKeyGC2ResultPanel* list = openPlaces(&places);
    ASSERT_NE(nullptr, list);
    panel->lock();
    list->finish(2);
    list->finish(0);
    list->finish(-1);
    panel->unlock();
    EXPECT_EQ((Reports{{UICommand::EVENT_POSITIVE, 2}, {UICommand::EVENT_POSITIVE, 0}, {UICommand::EVENT_NEGATIVE, -1}}),
              command->reports);
}

} // namespace
