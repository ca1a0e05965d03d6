// Tab panels driven by the stylus through the root skin panel: tabs made from the model child side by side with
// their overlap, pages made on first selection and reused later, one tab drawn selected and one page shown, and
// the page filling the panel within its margins as the panel changes size.
#include <gtest/gtest.h>

#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/TabPanel.h"
#include "WidgetSkinTest.h"

namespace {

class TabPanelTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_TABS=mwt,TabPanel,#none,0,0,1\nR_TABS=10,40,200,150\nR_TABS_TILE0=32,0,4,16\n"
                "TABS_TAB_ARGS=TAB,h,4,2,3,18,0,-2\nR_TABS_TAB_INS=2,22,2,2\n"
                "TABS_TABS=One,ICO,PAGE1|Two,DOC,PAGE2|Thr\\u00e9e,ICO,PAGE3\n"
                "C_TAB=mwt,LIButton,#none,0,0,1\nTAB_ARGS=ICO,none,Tab\nTAB_LIPOS=0,1,2,0,0,1,22,0,0,0\n"
                "R_ICO_S0=32,0,16,16\nR_DOC_S0=0,0,16,16\n"
                "C_PAGE1=mwt,MWTComponent,#none,0,0,1\nC_PAGE2=mwt,MWTComponent,#none,0,0,1\n"
                "C_PAGE3=mwt,MWTComponent,#none,0,0,1\n");
        tabs = make<TabPanel>(u"TABS");
        ASSERT_NE(nullptr, tabs);
        panel->repaint();
        pump();
    }
    MWTComponent* tab(int i) { return static_cast<MWTComponent*>(tabs->tabs.elementAt(i)); }
    void tapTab(int i)
    {
        int x, y;
        placeOf(tab(i), x, y);
        tapAt(x + tab(i)->bounds.width / 2, y + 9);
        panel->repaint();
        pump();
    }
    static std::vector<int> boundsOf(MWTComponent* w)
    {
        return {w->bounds.x, w->bounds.y, w->bounds.width, w->bounds.height};
    }

    TabPanel* tabs = nullptr;
};

TEST_F(TabPanelTest, TabsStandSideBySideEachOverlappingThePreviousOne)
{
    ASSERT_EQ(3, tabs->tabs.size());
    EXPECT_EQ(4 - 3, tab(0)->bounds.x);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(tab(i - 1)->bounds.x + tab(i - 1)->bounds.width - 3, tab(i)->bounds.x) << i;
        EXPECT_EQ(2, tab(i)->bounds.y);
        EXPECT_EQ(18, tab(i)->bounds.height);
    }
    LIButton* third = static_cast<LIButton*>(tab(2));
    EXPECT_EQ(u"Thr\u00e9e", std::u16string(third->label->lineAt(0).c_str()));
    EXPECT_EQ(22 + third->label->home.width + 10, third->bounds.width);
    EXPECT_EQ(u"DOC_", std::u16string(static_cast<LIButton*>(tab(1))->image->keyPrefix.c_str()));
    EXPECT_EQ(-1, tab(0)->getLayer());
    EXPECT_FALSE(tab(0)->isFocusable());
    // Nothing is selected at start.
    EXPECT_EQ(nullptr, tabs->selectedTab);
    EXPECT_EQ(nullptr, tabs->page);
}

TEST_F(TabPanelTest, SelectingMakesThePageOnceShowsOnlyItAndMarksOnlyItsTab)
{
    const int made = tabs->createdChildren.size();
    tapTab(1);
    ASSERT_EQ(tab(1), tabs->selectedTab);
    MWTComponent* second = tabs->page;
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(u"PAGE2", std::u16string(second->name->c_str()));
    EXPECT_EQ(made + 1, tabs->createdChildren.size());
    EXPECT_TRUE(tab(1)->flags & MWTComponent::SELECTED);
    EXPECT_EQ(1, tab(1)->getLayer());
    EXPECT_EQ(2 - 2, tab(1)->bounds.y);
    // The page fills the panel within the margins.
    EXPECT_EQ((std::vector<int>{2, 22, 200 - 4, 150 - 24}), boundsOf(second));
    tapTab(0);
    EXPECT_EQ(tab(0), tabs->selectedTab);
    EXPECT_FALSE(tab(1)->flags & MWTComponent::SELECTED);
    EXPECT_EQ(-1, tab(1)->getLayer());
    EXPECT_EQ(2, tab(1)->bounds.y);
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(tabs->children.contains(second));
    EXPECT_TRUE(tabs->page->isVisible());
    // Back to the second tab: its page is reused.
    tapTab(1);
    EXPECT_EQ(second, tabs->page);
    EXPECT_EQ(made + 2, tabs->createdChildren.size());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(TabPanelTest, ThePageFollowsThePanelsSize)
{
    tabs->select(2);
    panel->lock();
    tabs->setBounds(10, 40, 220, 170);
    panel->unlock();
    EXPECT_EQ((std::vector<int>{2, 22, 220 - 4, 170 - 24}), boundsOf(tabs->page));
    // Selecting the selected tab or one that does not exist changes nothing.
    MWTComponent* shown = tabs->page;
    tabs->select(2);
    tabs->select(7);
    tabs->select(-1);
    EXPECT_EQ(shown, tabs->page);
}

} // namespace
