// Skins written to hurt: layer numbers at the ends of the int range, a one-pixel tile over a widget far larger than
// the screen, which must paint and hit-test in work bounded by what the screen shows, and surface parts near the int
// limits.
#include <gtest/gtest.h>

#include "mwt/ComboBox.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/Menu.h"
#include "mwt/MsgBox.h"
#include "mwt/Scrollbar.h"
#include "mwt/TabPanel.h"
#include "mwt/TablePanel.h"
#include "WidgetSkinTest.h"

namespace {

class HostileSkinTest : public WidgetSkinTest {
protected:
    // The screen pixel at (x, y) of a widget.
    plat::ColorRef at(MWTComponent* w, int x, int y)
    {
        int wx = 0, wy = 0;
        placeOf(w, wx, wy);
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        return pixel(r.left + wx + x, r.top + wy + y);
    }
    static plat::ColorRef rgb(int r, int g, int b) { return (plat::ColorRef)(b << 16 | g << 8 | r); }
    // A focused list of three rows, each as high as the int range, with a vertical bar of the given arguments and
    // part lines.
    List* openListOfHighestRows(const char* barArgs, const char* barParts)
    {
        openBox(std::string("C_L=mwt,List,#none,0,0,1\nR_L=0,0,200,100\n"
                            "L_ARGS=LBODY,none,none,none,none,none,LVBAR\nL_LIST_ARGS=CELL,CELL,none,2147483647\n"
                            "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
                            "C_LVBAR=mwt,Scrollbar,#none,5,5,2\nR_LVBAR=8,0,8,100\nLVBAR_ARGS=") +
                barArgs + "\n" + barParts + "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\n");
        List* list = make<List>(u"L");
        if (!list)
            return nullptr;
        panel->lock();
        for (const char16_t* text : {u"one", u"two", u"three"})
            list->addItem(String(text), nullptr);
        list->requestFocus();
        panel->unlock();
        panel->repaint();
        pump();
        return list;
    }
};

TEST_F(HostileSkinTest, LayersBeyondTheirRangeAreHeldAtTheNearerEnd)
{
    openBox("C_HIGH=mwt,MWTComponent,#none,0,0,2147483647\nR_HIGH=0,0,10,10\n"
            "C_LOW=mwt,MWTComponent,#none,0,0,-2147483648\nR_LOW=0,0,10,10\n"
            "C_NINE=mwt,MWTComponent,#none,0,0,9\nR_NINE=0,0,10,10\n"
            "C_MID=mwt,MWTComponent,#none,0,0,-3\nR_MID=0,0,10,10\n");
    struct Row {
        const char* what;
        const char16_t* name;
        int layer;
    };
    const Row rows[] = {{"the int maximum", u"HIGH", 7},
                        {"the int minimum", u"LOW", -8},
                        {"just beyond the top", u"NINE", 7},
                        {"inside", u"MID", -3}};
    for (const Row& row : rows) {
        MWTComponent* w = make<MWTComponent>(row.name);
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(row.layer, w->getLayer()) << row.what;
    }
}

TEST_F(HostileSkinTest, AOnePixelTileOverAHugeWidgetIsOneRecordAndPaintsWhatTheScreenShows)
{
    // panel.gif: blue at (4, 4), the transparent magenta at (32, 0), red at (36, 4).
    openBox("IMAGE=panel\nC_BIG=mwt,MWTComponent,#none,0,0,1\nR_BIG=0,0,3000,3000\nR_BIG_TILE0=4,4,1,1\n"
            "C_DOTS=mwt,MWTComponent,#none,0,0,2\nR_DOTS=10,250,3000,3000\nR_DOTS_TILE0=35,4,2,1\n");
    MWTComponent* big = make<MWTComponent>(u"BIG");
    MWTComponent* dots = make<MWTComponent>(u"DOTS");
    ASSERT_NE(nullptr, big);
    ASSERT_NE(nullptr, dots);
    panel->repaint();
    pump();
    EXPECT_EQ(1, big->drawnCount);
    EXPECT_LE(big->drawnCapacity, 8);
    EXPECT_EQ(1, dots->drawnCount);
    // The tile fills what the screen shows of the widget.
    EXPECT_EQ(rgb(0, 0, 255), at(big, 0, 0));
    EXPECT_EQ(rgb(0, 0, 255), at(big, 200, 100));
    EXPECT_EQ(rgb(0, 0, 255), at(big, 239, 240));
    // Every second column of the dotted widget is transparent: the big blue widget shows through.
    EXPECT_EQ(rgb(0, 0, 255), at(dots, 0, 5));
    EXPECT_EQ(rgb(255, 0, 0), at(dots, 1, 5));
    EXPECT_EQ(rgb(0, 0, 255), at(dots, 100, 5));
    EXPECT_EQ(rgb(255, 0, 0), at(dots, 101, 5));
    // The hit test repeats the tile far beyond the screen.
    EXPECT_TRUE(big->contains(2999, 2999));
    EXPECT_FALSE(dots->contains(2000, 7));
    EXPECT_TRUE(dots->contains(2001, 7));
    EXPECT_FALSE(dots->contains(3000, 7));
}

TEST_F(HostileSkinTest, SurfacePartsBeyondTheRangeOfWidgetCoordinatesDrawNothing)
{
    // The nine parts of S and IS near the int limits; beside them a widget with the blue tile to see through to.
    openBox("IMAGE=panel\nC_BACK=mwt,MWTComponent,#none,0,0,1\nR_BACK=0,0,240,100\nR_BACK_TILE0=4,4,1,1\n"
            "C_HUGE=mwt,MWTComponent,#none,0,0,2\nR_HUGE=10,10,40,30\nR_HUGE_S0=-8,0,2147483647,16\n"
            "R_HUGE_IS0=4,4,-2147483647,8\n");
    MWTComponent* back = make<MWTComponent>(u"BACK");
    MWTComponent* huge = make<MWTComponent>(u"HUGE");
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, huge);
    panel->repaint();
    pump();
    EXPECT_EQ(0, huge->drawnCount);
    EXPECT_EQ(rgb(0, 0, 255), at(huge, 1, 1));
    EXPECT_EQ(rgb(0, 0, 255), at(huge, 20, 15));
    // Nothing drawn: hit by its bounds.
    EXPECT_TRUE(huge->contains(20, 15));
}

TEST_F(HostileSkinTest, AScrollBarOfNegativeWidthTakesNoRoomFromItsList)
{
    // Five rows of 20 fill the list's height exactly: the bar across makes the one down needed. A bar down of
    // negative width would widen the body so that the bar across is no longer needed, which again makes the bar
    // down unneeded, without end.
    openBox("C_L=mwt,List,#none,0,0,1\nR_L=0,0,200,100\nR_L_TABLE_INS=20,0,0,0\n"
            "L_ARGS=LBODY,none,none,none,none,LHBAR,LVBAR\nL_LIST_ARGS=CELL,CELL,none,20\n"
            "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
            "C_LHBAR=mwt,Scrollbar,#none,5,5,2\nR_LHBAR=0,0,100,10\nLHBAR_ARGS=none,none,none,0,H\n"
            "C_LVBAR=mwt,Scrollbar,#none,5,5,2\nR_LVBAR=8,0,-50,100\nLVBAR_ARGS=none,none,none,0,V\n"
            "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\n"
            "CELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n");
    List* list = make<List>(u"L");
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list->verticalScrollbar);
    ASSERT_NE(nullptr, list->horizontalScrollbar);
    panel->lock();
    for (const char16_t* text : {u"one", u"two", u"three", u"four", u"five"})
        list->addItem(String(text), nullptr);
    panel->unlock();
    panel->repaint();
    pump();
    EXPECT_TRUE(list->horizontalScrollbar->isVisible());
    EXPECT_TRUE(list->verticalScrollbar->isVisible());
    EXPECT_EQ(200 - 20, list->body->bounds.width);
    EXPECT_EQ(100 - 10, list->body->bounds.height);
}

TEST_F(HostileSkinTest, OneScrollBarNamedForBothDirectionsEndsTheLayout)
{
    // Eight rows of 20 need the bar down. Once it shows, the list's width is measured beside it, which the body
    // then has room for across; hiding the bar for that would make it needed down again, without end.
    openBox("C_L=mwt,List,#none,0,0,1\nR_L=0,0,200,100\n"
            "L_ARGS=LBODY,none,none,none,none,LBAR,LBAR\nL_LIST_ARGS=CELL,CELL,none,20\n"
            "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
            "C_LBAR=mwt,Scrollbar,#none,5,5,2\nR_LBAR=8,0,8,10\nLBAR_ARGS=none,none,none,0,V\n"
            "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\n");
    List* list = make<List>(u"L");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(list->horizontalScrollbar, list->verticalScrollbar);
    ASSERT_NE(nullptr, list->verticalScrollbar);
    panel->lock();
    for (int i = 0; i < 8; ++i)
        list->addItem(String(u"row"), nullptr);
    panel->unlock();
    panel->repaint();
    pump();
    // The bar shows while either direction needs it, and takes its room from both.
    EXPECT_TRUE(list->verticalScrollbar->isVisible());
    EXPECT_EQ(200 - 8, list->body->bounds.width);
    EXPECT_EQ(100 - 10, list->body->bounds.height);
}

TEST_F(HostileSkinTest, ListMarginsAtTheIntLimitLeaveTheBodyNoRoom)
{
    // Both margins of each direction at the int maximum: their sum with the list's size is beyond the int range.
    openBox("C_L=mwt,List,#none,0,0,1\nR_L=0,0,200,100\nR_L_TABLE_INS=2147483647,2147483647,2147483647,2147483647\n"
            "L_ARGS=LBODY,none,none,none,none,none,none\nL_LIST_ARGS=CELL,CELL,none,20\n"
            "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
            "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\n");
    List* list = make<List>(u"L");
    ASSERT_NE(nullptr, list);
    panel->lock();
    list->addItem(String(u"one"), nullptr);
    panel->unlock();
    panel->repaint();
    pump();
    EXPECT_EQ(0, list->body->bounds.width);
    EXPECT_EQ(0, list->body->bounds.height);
}

TEST_F(HostileSkinTest, ListMarginsAtTheIntLimitLeaveTheScrollBarsPartsAnchoredToItsEnds)
{
    // The margins above and below at the int maximum: the bar down is given a height far below the int range's
    // 16-bit part, and its arrow anchored to the bottom is placed from that height.
    openBox("C_L=mwt,List,#none,0,0,1\nR_L=0,0,200,100\nR_L_TABLE_INS=0,2147483647,0,2147483647\n"
            "L_ARGS=LBODY,none,none,none,none,none,LVBAR\nL_LIST_ARGS=CELL,CELL,none,20\n"
            "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
            "C_LVBAR=mwt,Scrollbar,#none,5,5,2\nR_LVBAR=8,0,8,100\nLVBAR_ARGS=LUP,LDOWN,none,0,V\n"
            "C_LUP=mwt,Button,#none,0,0,1\nR_LUP=0,0,8,8\n"
            "C_LDOWN=mwt,Button,#none,0,2,1\nR_LDOWN=0,8,8,8\n"
            "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\n");
    List* list = make<List>(u"L");
    ASSERT_NE(nullptr, list);
    panel->lock();
    for (const char16_t* text : {u"one", u"two"})
        list->addItem(String(text), nullptr);
    panel->unlock();
    panel->repaint();
    pump();
    const Scrollbar* bar = list->verticalScrollbar;
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_NE(nullptr, bar->incrementButton);
    // The arrow's top edge lies its height above the bottom edge of the bar as the bar keeps it.
    EXPECT_EQ(bar->bounds.height - 8, bar->incrementButton->bounds.y);
    EXPECT_EQ(0, bar->decrementButton->bounds.y);
}

TEST_F(HostileSkinTest, ListRowsAsHighAsTheIntRangeKeepTheTableArithmeticInIt)
{
    List* list = openListOfHighestRows("none,none,none,0,V", "");
    ASSERT_NE(nullptr, list);
    // The heights add up beyond the int range: the total is held at its end, and the last row scrolled into view
    // takes the bar to its end.
    press(plat::KEY_END);
    EXPECT_EQ(2, list->selected);
    EXPECT_EQ(INT32_MAX, list->totalHeight);
    const Scrollbar* bar = list->verticalScrollbar;
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(INT32_MAX, bar->maximum);
    EXPECT_EQ(bar->maximum - bar->visible, bar->value);
}

TEST_F(HostileSkinTest, StepsAndDragsOverARangeAsLongAsTheIntRangeStopAtTheEndsOfTheBar)
{
    // Rows as high as the int range make the bar's range and its unit step as long: a step from either end, or the
    // thumb dragged past the bar, reaches beyond the int range.
    List* list = openListOfHighestRows("LUP,LDOWN,LTHUMB,8,V", "C_LUP=mwt,Button,#none,0,0,1\nR_LUP=0,0,8,8\n"
                                                                "C_LDOWN=mwt,Button,#none,0,2,1\nR_LDOWN=0,8,8,8\n");
    ASSERT_NE(nullptr, list);
    Scrollbar* bar = list->verticalScrollbar;
    ASSERT_TRUE(bar->isVisible());
    ASSERT_NE(nullptr, bar->decrementButton);
    ASSERT_NE(nullptr, bar->incrementButton);
    ASSERT_NE(nullptr, bar->thumb);
    const int end = bar->maximum - bar->visible;
    // The stylus at a point of the bar.
    auto at = [&](plat::InputEvent::Type type, int x, int y) {
        int bx = 0, by = 0;
        placeOf(bar, bx, by);
        stylus(type, bx + x, by + y);
    };
    auto tapArrow = [&](MWTComponent* arrow) {
        at(plat::InputEvent::STYLUS_DOWN, arrow->bounds.x + 4, arrow->bounds.y + 4);
        at(plat::InputEvent::STYLUS_UP, arrow->bounds.x + 4, arrow->bounds.y + 4);
    };
    press(plat::KEY_END);
    ASSERT_EQ(end, bar->value);
    tapArrow(bar->incrementButton);
    EXPECT_EQ(end, bar->value) << "down at the end";
    tapArrow(bar->decrementButton);
    EXPECT_EQ(0, bar->value) << "up from the end";
    tapArrow(bar->decrementButton);
    EXPECT_EQ(0, bar->value) << "up at the top";
    // The thumb from the top to far below the bar.
    at(plat::InputEvent::STYLUS_DOWN, 4, bar->thumb->bounds.y + 2);
    at(plat::InputEvent::STYLUS_MOVE, 4, 300);
    at(plat::InputEvent::STYLUS_UP, 4, 300);
    EXPECT_EQ(end, bar->value) << "the thumb dragged past the bottom";
}

TEST_F(HostileSkinTest, AMenuOfRowsAndMarginsAsLargeAsTheIntRangeKeepsItsArithmeticInIt)
{
    // Rows and separators as high as the int range, margins and the submenu offset at the int maximum: the menu's
    // height, its rows' places and its own and its submenu's places on the screen add up beyond the int range.
    openBox("C_MENU=mwt,Menu,#none,0,0,3\n"
            "MENU_MENU_ARGS=ITEM,ITEM,SEP,none,2147483647,2147483647,2147483647\n"
            "R_MENU_MENU_INS=2147483647,2147483647,2147483647,2147483647\n"
            "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=none,none,Item\n"
            "C_SEP=mwt,MWTComponent,#none,0,0,1\nFILE=More,#MORE|---|Save|Close\nMORE=Zoom|Help\n");
    panel->lock();
    Menu* menu = dynamic_cast<Menu*>(box->createChildNoInit(String(u"MENU")));
    ASSERT_NE(nullptr, menu);
    menu->setMenu(String(u"FILE"), box);
    menu->show(nullptr, 10, 10);
    panel->unlock();
    pump();
    EXPECT_EQ(INT32_MAX, menu->totalHeight);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(4, menu->children.size());
    // The first row has the focus: right opens its submenu to the side.
    press(plat::KEY_RIGHT);
    ASSERT_NE(nullptr, menu->openSubmenu);
    EXPECT_TRUE(menu->openSubmenu->isVisible());
    panel->lock();
    menu->setVisible(false);
    panel->unlock();
}

TEST_F(HostileSkinTest, TabsOverlappingAndShiftedByTheIntLimitsKeepTheirArithmeticInIt)
{
    // The overlap at the int minimum puts each tab past the int range from the one before; the selected tab's shift
    // at the int limits moves it, and back, past the int range.
    openBox("C_TABS=mwt,TabPanel,#none,0,0,1\nR_TABS=10,40,200,150\n"
            "TABS_TAB_ARGS=TAB,h,4,2,-2147483648,18,2147483647,-2147483648\n"
            "TABS_TABS=One,none,PAGE1|Two,none,PAGE2|Three,none,PAGE1\n"
            "C_TAB=mwt,LIButton,#none,0,0,1\nTAB_ARGS=none,none,Tab\n"
            "C_PAGE1=mwt,MWTComponent,#none,0,0,1\nC_PAGE2=mwt,MWTComponent,#none,0,0,1\n");
    TabPanel* tabs = make<TabPanel>(u"TABS");
    ASSERT_NE(nullptr, tabs);
    ASSERT_EQ(3, tabs->tabs.size());
    for (int i : {0, 1, 0, 2}) {
        panel->lock();
        tabs->select(i);
        panel->unlock();
        EXPECT_EQ(tabs->tabs.elementAt(i), tabs->selectedTab) << i;
    }
    EXPECT_NE(nullptr, tabs->page);
}

TEST_F(HostileSkinTest, PopupsOfRowCountsAndRowsAtTheIntLimitsOpen)
{
    // A pop-up height of n rows is given as -n: -n at the int minimum, or n rows as high as the int range, give a
    // height past the int range.
    openBox("C_FEW=mwt,ComboBox,#none,0,0,1\nR_FEW=10,20,100,20\nFEW_ARGS=FIELD,FIELD,none,POP,0,-2147483648\n"
            "FEW_ITEMS=0|NONE|One|NONE|Two\n"
            "C_TALL=mwt,ComboBox,#none,0,0,1\nR_TALL=10,60,100,20\nTALL_ARGS=FIELD,FIELD,none,TPOP,0,-3\n"
            "TALL_ITEMS=0|NONE|One|NONE|Two\n"
            "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,100,20\nFIELD_ARGS=none,none,x\n"
            "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
            "POP_LIST_ARGS=CELL,CELL,none,20\n"
            "C_TPOP=mwt,List,#none,0,0,3\nR_TPOP=0,0,0,0\nTPOP_ARGS=PBODY,none,none,none,none,none,none\n"
            "TPOP_LIST_ARGS=CELL,CELL,none,2147483647\n"
            "C_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
            "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\n");
    for (const char16_t* name : {u"FEW", u"TALL"}) {
        SCOPED_TRACE(name[0] == u'F' ? "rows at the int minimum" : "rows as high as the int range");
        ComboBox* combo = make<ComboBox>(name);
        ASSERT_NE(nullptr, combo);
        int x = 0, y = 0;
        placeOf(combo, x, y);
        stylus(plat::InputEvent::STYLUS_DOWN, x + 50, y + 10);
        stylus(plat::InputEvent::STYLUS_UP, x + 50, y + 10);
        EXPECT_TRUE(combo->isOpen());
        panel->lock();
        combo->close();
        panel->unlock();
    }
}

TEST_F(HostileSkinTest, AMessageBoxWithMarginsAndGapsAtTheIntMaximumKeepsItsArithmeticInIt)
{
    // The side and top margins and the gaps at the int maximum: the text's place, the parts below it, the button
    // row and the box's size add up beyond the int range.
    openBox("C_MSG=mwt,MsgBox,#none,1,1,2\nR_MSG_PADDING=2147483647,2147483647,2147483647,2147483647\n"
            "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
            "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,60,20\n"
            "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=0,0,60,20\n"
            "C_WAIT=mwt,MWTComponent,#none,0,0,1\nR_WAIT=0,0,180,10\nR_ICON_Q=32,0,16,16\n"
            "ASK=ICON_Q|Save?|WAIT|BTN_OK,BTN_CANCEL|plain|BTN_OK\n");
    MsgBox* msg = make<MsgBox>(u"MSG");
    ASSERT_NE(nullptr, msg);
    String key(u"ASK");
    panel->lock();
    msg->handleSkinEvent(MsgBox::SHOW, box, 0, 0, true, &key, nullptr);
    panel->unlock();
    pump();
    EXPECT_TRUE(msg->isVisible());
    EXPECT_EQ(2, msg->buttons.size());
}

TEST_F(HostileSkinTest, ALabelTextPlacedAtTheIntLimitIsDrawnOutOfSight)
{
    // The text's place comes from the skin: its lines' baselines lie past the int range.
    openBox("C_LB=mwt,Label,#none,0,0,1\nR_LB=10,10,100,40\nLB_ARGS=Hi\\u000athere,0,2147483647\n");
    Label* label = make<Label>(u"LB");
    ASSERT_NE(nullptr, label);
    ASSERT_EQ(2, label->lineCount());
    panel->repaint();
    pump();
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            dark += at(label, x, y) == rgb(0, 0, 0);
    EXPECT_EQ(0, dark);
}

} // namespace
