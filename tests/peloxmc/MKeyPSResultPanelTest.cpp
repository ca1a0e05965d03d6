// test-labels: threads
// The keypad's list of found points headless over the keypad panel's map: the answer's points in its order with the
// first selected but not reported, an unusable answer emptying the list, a confirmed row reported to be shown, the
// soft keys reporting the close, and a choice of the list's menu giving the keys back to the list.
#include "peloxmc/MKeyPSResultPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "peloxmc/KeyResultListFixture.h"
#include "peloxmc/UISettings.h"

namespace {

using namespace keydialog;
using namespace keyresults;
using Reports = std::vector<std::pair<int, int>>;

class MKeyPSResultPanelTest : public KeyResultListFixture {
protected:
    bool withStrip() override { return false; }
    std::string listLines() override
    {
        return "C_PSRESULT=com.tarnwell.peloxmc,MKeyPSResultPanel,pslist,0,0,3\nR_PSRESULT=0,40,200,40\n";
    }
    void writeListSkins() override { root.write("app/skins/test/pslist.prop", std::string(LIST_SKIN) + "HAS_MENU=1\n"); }
    MKeyPSResultPanel* openPoints(FoundPlaces* answer) { return openList<MKeyPSResultPanel>(u"PSRESULT", answer); }

    FoundPlaces points{{u"Museum", u"Cafe", u"Zoo"}};
};

TEST_F(MKeyPSResultPanelTest, ThePointsComeInTheAnswersOrderWithTheFirstSelectedButNotReported)
{
    MKeyPSResultPanel* list = openPoints(&points);
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->instanceof(OID_KEYPAD_DIALOG));
    EXPECT_FALSE(list->cacheable);
    ASSERT_NE(nullptr, list->getList());
    EXPECT_EQ((std::vector<std::u16string>{u"Museum  0 km", u"Cafe  1 km", u"Zoo  2 km"}), rowTexts(list->getList()));
    EXPECT_EQ(0, list->getList()->getSelected());
    EXPECT_TRUE(command->reports.empty());
    EXPECT_EQ(u"(hidden)", leftText());
    EXPECT_EQ(u"Close", rightText());
}

TEST_F(MKeyPSResultPanelTest, AnUnusableAnswerEmptiesTheList)
{
    MKeyPSResultPanel* list = openPoints(&points);
    ASSERT_NE(nullptr, list);
    FoundPlaces other({u"Ash"});
    other.makeUnusable();
    panel->lock();
    list->setResults(&other);
    panel->unlock();
    EXPECT_EQ(0, list->getList()->getRowCount());
}

TEST_F(MKeyPSResultPanelTest, AConfirmedRowIsReportedToBeShownAndAMovedOneIsNot)
{
    ASSERT_NE(nullptr, openPoints(&points));
    pressKey(VK_DOWN);
    EXPECT_TRUE(command->reports.empty());
    pressKey(VK_RETURN);
    EXPECT_EQ((Reports{{MKeyPSResultPanel::CODE_SHOW_ENTRY, 1}}), command->reports);
}

struct SoftKeyRow {
    const char* name;
    int vk;
};

class MKeyPSResultPanelSoftKeyTest : public MKeyPSResultPanelTest, public ::testing::WithParamInterface<SoftKeyRow> {};

TEST_P(MKeyPSResultPanelSoftKeyTest, ASoftKeyReportsTheClose)
{
    ASSERT_NE(nullptr, openPoints(&points));
    pressKey(GetParam().vk);
    EXPECT_EQ((Reports{{UICommand::EVENT_NEGATIVE, -1}}), command->reports);
}

INSTANTIATE_TEST_SUITE_P(Rows, MKeyPSResultPanelSoftKeyTest,
                         ::testing::Values(SoftKeyRow{"Left", VK_LEFT_SOFT}, SoftKeyRow{"Right", VK_RIGHT_SOFT}),
                         [](const ::testing::TestParamInfo<SoftKeyRow>& info) { return info.param.name; });

TEST_F(MKeyPSResultPanelTest, AMenuChoiceClosesTheMenuAndGivesTheKeysBackToTheList)
{
    // The list keeps the entries the menu holds: the bookmark menu's.
    panel->lock();
    key()->setMenu(MKeyPanel::MENU_BOOKMARKS);
    panel->unlock();
    MKeyPSResultPanel* list = openPoints(&points);
    ASSERT_NE(nullptr, list);
    chooseFromMenu(u"BOOKMARKS1");
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(u"Close", leftText());
    EXPECT_EQ(u"(hidden)", rightText());
    EXPECT_EQ(list->getList(), panel->focusOwner);
    EXPECT_TRUE(command->reports.empty());
    EXPECT_TRUE(key()->chosen.empty()) << "the choice was the list's";
}

} // namespace
