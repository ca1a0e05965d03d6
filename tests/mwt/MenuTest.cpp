// Menus built from a skin text with separators, key hints and submenus, driven by stylus and keys through the root
// skin panel: rows and names, wrap-around key travel over enabled items, choosing and dismissing, submenus that open
// to the side and close with their parents, key combinations (Ctrl, Alt, Shift, function keys) and key texts of the
// wrong form, which are logged and ignored.
#include <gtest/gtest.h>

#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/Menu.h"
#include "mwt/MenuAccelerator.h"
#include "mwt/MwtClassIds.h"
#include "mwt/TextField.h"
#include "WidgetSkinTest.h"

namespace {

class MenuTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_MENU=mwt,Menu,#none,0,0,3\n"
                "MENU_MENU_ARGS=ITEM,SUBITEM,SEP,ICO,20,6,4\nR_MENU_MENU_INS=2,3,2,3\n"
                "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=ICO,none,Item\nITEM_LIPOS=0,1,2,0,0,1,22,0,0,0\n"
                "R_ICO_S0=32,0,16,16\nR_DOC_S0=0,0,16,16\n"
                "C_SUBITEM=mwt,LIButton,#none,0,0,1\nSUBITEM_ARGS=none,none,Sub\nSUBITEM_LIPOS=0,0,0,0,0,1,22,0,0,0\n"
                "C_SEP=mwt,MWTComponent,#none,0,0,1\n"
                "C_ACCELERATOR=mwt,MenuAccelerator,#none,2,1,1\nR_ACCELERATOR=4,0,-1,-1\n"
                "T_ACCEL_CTRL=Ctrl\nT_ACCEL_SHIFT=Shift\nT_ACCEL_ALT=Alt\n"
                "FILE=Open|Save,*Ctrl-S,DOC|---|More,#MORE\n"
                "MORE=Zoom,!ZOOM|Help,*Shift-F1|Ten,*F10|Both,*Ctrl-Alt-Q|Bad,*Ctrl-XY\n"
                "BLANK=Open, ,DOC|Save,*Ctrl-S, |  |Last,!END\n"
                "LOOP=Open|Again,#LOOP\nPING=To pong,#PONG\nPONG=To ping,#PING|Stay\n"
                "C_TF=mwt,TextField,#none,0,0,1\nR_TF=20,260,60,20\n");
        panel->lock();
        menu = dynamic_cast<Menu*>(box->createChildNoInit(String(u"MENU")));
        panel->unlock();
        ASSERT_NE(nullptr, menu);
        menu->setMenu(String(u"FILE"), box);
    }
    void TearDown() override
    {
        // The menu lives in the root widget while shown; its creator, the box, goes first.
        if (menu) {
            panel->lock();
            menu->setVisible(false);
            panel->unlock();
        }
        WidgetSkinTest::TearDown();
    }
    void showAt(int x, int y)
    {
        panel->lock();
        menu->show(nullptr, x, y);
        panel->unlock();
    }
    MWTComponent* row(Menu* m, int i) { return static_cast<MWTComponent*>(m->children.elementAt(i)); }
    std::u16string nameOf(MWTComponent* w) { return w && w->name ? std::u16string(w->name->c_str()) : u"(none)"; }
    MenuAccelerator* hintOf(MWTComponent* item)
    {
        for (int i = 0; i < item->children.size(); ++i)
            if (MenuAccelerator* a = dynamic_cast<MenuAccelerator*>(static_cast<MWTComponent*>(item->children.elementAt(i))))
                return a;
        return nullptr;
    }
    Menu* submenuOf(MWTComponent* item) { return static_cast<Menu*>(menu->submenus.get(item)); }
    // The names of what the box was told was chosen ("(none)": dismissed).
    std::vector<std::u16string> chosen()
    {
        std::vector<std::u16string> out;
        for (const WidgetBox::Report& r : box->reportsOf(Menu::CHOSEN))
            out.push_back(nameOf(dynamic_cast<MWTComponent*>(r.argIs)));
        return out;
    }
    void tapRow(MWTComponent* item)
    {
        int x, y;
        placeOf(item, x, y);
        tapAt(x + item->bounds.width - 3, y + item->bounds.height / 2);
    }

    Menu* menu = nullptr;
};

TEST_F(MenuTest, TheSkinTextBuildsItemsASeparatorAndASubmenuItem)
{
    EXPECT_TRUE(menu->instanceof(OID_MENU));
    ASSERT_EQ(4, menu->children.size());
    EXPECT_EQ(u"FILE0", nameOf(row(menu, 0)));
    EXPECT_EQ(u"FILE1", nameOf(row(menu, 1)));
    EXPECT_TRUE(row(menu, 2)->isDisabled());
    EXPECT_EQ(u"FILE2", nameOf(row(menu, 3)));
    EXPECT_EQ(u"Open", std::u16string(static_cast<LIButton*>(row(menu, 0))->label->lineAt(0).c_str()));
    // The item without icon takes the default one; the second names its own.
    EXPECT_EQ(u"ICO_", std::u16string(static_cast<LIButton*>(row(menu, 0))->image->keyPrefix.c_str()));
    EXPECT_EQ(u"DOC_", std::u16string(static_cast<LIButton*>(row(menu, 1))->image->keyPrefix.c_str()));
    MenuAccelerator* save = hintOf(row(menu, 1));
    ASSERT_NE(nullptr, save);
    EXPECT_EQ(MenuAccelerator::CTRL, save->modifiers);
    EXPECT_EQ('S', save->keyCode);
    EXPECT_EQ(row(menu, 1), save->item);
    EXPECT_EQ(3 * 20 + 6, menu->totalHeight);
    Menu* more = submenuOf(row(menu, 3));
    ASSERT_NE(nullptr, more);
    EXPECT_EQ(menu, more->parentMenu);
    EXPECT_EQ(u"ZOOM", nameOf(row(more, 0)));
    EXPECT_EQ(u"MORE1", nameOf(row(more, 1)));
}

TEST_F(MenuTest, KeyTextsGiveModifiersAndKeyCodesAndAWrongFormIsLoggedAndIgnored)
{
    Menu* more = submenuOf(row(menu, 3));
    struct Row {
        int item;
        int modifiers;
        int keyCode;
    };
    const Row rows[] = {
        {1, MenuAccelerator::SHIFT, 1008},
        {2, 0, 1017},
        {3, MenuAccelerator::CTRL | MenuAccelerator::ALT, 'Q'},
        {4, MenuAccelerator::CTRL, MenuAccelerator::NO_KEY},
    };
    for (const Row& r : rows) {
        MenuAccelerator* a = hintOf(row(more, r.item));
        ASSERT_NE(nullptr, a) << r.item;
        EXPECT_EQ(r.modifiers, a->modifiers) << r.item;
        EXPECT_EQ(r.keyCode, a->keyCode) << r.item;
    }
    EXPECT_NE(std::string::npos, logText().find("MenuAccelerator: key text of the wrong form: \"Ctrl-XY\""));
    // Combinations reach the item here and in the submenu; the broken one answers nothing.
    EXPECT_TRUE(menu->handleAccelerator(nullptr, 'S', MenuAccelerator::CTRL));
    EXPECT_TRUE(menu->handleAccelerator(nullptr, 1017, 0));
    EXPECT_FALSE(menu->handleAccelerator(nullptr, 'S', 0));
    EXPECT_FALSE(menu->handleAccelerator(nullptr, MenuAccelerator::NO_KEY, MenuAccelerator::CTRL));
    EXPECT_EQ((std::vector<std::u16string>{u"FILE1", u"MORE2"}), chosen());
    // A disabled item's key hint no longer answers.
    menu->setItemState(String(u"FILE1"), String(), true);
    EXPECT_TRUE(hintOf(row(menu, 1))->isDisabled());
    EXPECT_FALSE(menu->handleAccelerator(nullptr, 'S', MenuAccelerator::CTRL));
}

TEST_F(MenuTest, AMenuNearTheEdgesIsMovedBackOnScreen)
{
    showAt(230, 290);
    const int w = 2 + 2 + menu->maxWidth + 10, h = 3 + 3 + menu->totalHeight;
    EXPECT_EQ((std::vector<int>{240 - w, 295 - h, w, h}),
              (std::vector<int>{menu->bounds.x, menu->bounds.y, menu->bounds.width, menu->bounds.height}));
    EXPECT_EQ(3, menu->getLayer());
    EXPECT_EQ(top, menu->parent);
    // Rows inside the margins, separators lower than items.
    EXPECT_EQ((std::vector<int>{2, 3, 20}), (std::vector<int>{row(menu, 0)->bounds.x, row(menu, 0)->bounds.y,
                                                               row(menu, 0)->bounds.height}));
    EXPECT_EQ(3 + 40, row(menu, 2)->bounds.y);
    EXPECT_EQ(6, row(menu, 2)->bounds.height);
    EXPECT_EQ(w - 4, row(menu, 3)->bounds.width);
    EXPECT_EQ(row(menu, 0), panel->focusOwner);
}

TEST_F(MenuTest, CursorKeysWrapOverEnabledItemsAndKeysChooseOrDismiss)
{
    showAt(10, 10);
    ASSERT_EQ(row(menu, 0), panel->focusOwner);
    const struct {
        int key;
        int row;
    } steps[] = {{Menu::KEY_UP, 3}, {Menu::KEY_DOWN, 0}, {Menu::KEY_DOWN, 1}, {Menu::KEY_DOWN, 3}, {Menu::KEY_DOWN, 0}};
    for (const auto& s : steps) {
        send(Event::KEY_PRESSED, 0, 0, s.key);
        EXPECT_EQ(row(menu, s.row), panel->focusOwner) << s.key;
        EXPECT_EQ(row(menu, s.row), menu->focusedItem);
    }
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_SOFT1);
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_SOFT2);
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_ESCAPE);
    // The panel swallows the action key; it reaches the menu by other roads.
    Event action(static_cast<Component*>(panel), 0, Event::KEY_PRESSED, 0, 0, 0, Menu::KEY_ACTION, 0);
    panel->lock();
    menu->handleSkinEvent(Event::KEY_PRESSED, row(menu, 0), 0, 0, false, nullptr, &action);
    panel->unlock();
    EXPECT_EQ((std::vector<std::u16string>{u"FILE0", u"(none)", u"(none)", u"FILE0"}), chosen());
}

TEST_F(MenuTest, KeyTravelSkipsDisabledItemsAndTheirKeyHints)
{
    menu->setItemState(String(u"FILE1"), String(), true);
    showAt(10, 10);
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_DOWN);
    EXPECT_EQ(row(menu, 3), panel->focusOwner);
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_UP);
    EXPECT_EQ(row(menu, 0), panel->focusOwner);
    // Up on the first wraps to the last enabled one.
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_UP);
    EXPECT_EQ(row(menu, 3), panel->focusOwner);
}

TEST_F(MenuTest, TheStylusChoosesAnItemAndOpensASubmenuToTheSide)
{
    showAt(10, 10);
    tapRow(row(menu, 1));
    EXPECT_EQ((std::vector<std::u16string>{u"FILE1"}), chosen());
    Menu* more = submenuOf(row(menu, 3));
    tapRow(row(menu, 3));
    ASSERT_EQ(more, menu->openSubmenu);
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(top, more->parent);
    // Beside its item, unless that would cross the root's right edge.
    const int beside = menu->bounds.x + row(menu, 3)->bounds.width + 4;
    EXPECT_EQ(beside + more->bounds.width < 240 ? beside : 240 - more->bounds.width, more->bounds.x);
    EXPECT_GT(more->bounds.x, menu->bounds.x);
    EXPECT_EQ(menu->bounds.y + row(menu, 3)->bounds.y, more->bounds.y);
    EXPECT_TRUE(row(menu, 3)->flags & MWTComponent::SELECTED);
    // Opening the submenu is no choice.
    EXPECT_EQ(1u, chosen().size());
    tapRow(row(more, 0));
    EXPECT_EQ((std::vector<std::u16string>{u"FILE1", u"ZOOM"}), chosen());
    // A plain item of the parent closes the submenu.
    send(501, menu->bounds.x + 5, menu->bounds.y + 3 + 5);
    EXPECT_EQ(nullptr, menu->openSubmenu);
    EXPECT_FALSE(more->isVisible());
    send(502, menu->bounds.x + 5, menu->bounds.y + 3 + 5);
}

TEST_F(MenuTest, SubmenusOpenAndCloseByKeysAndHidingOneClosesItsParents)
{
    showAt(10, 10);
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_UP);
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_RIGHT);
    Menu* more = submenuOf(row(menu, 3));
    ASSERT_EQ(more, menu->openSubmenu);
    EXPECT_EQ(row(more, 0), panel->focusOwner);
    EXPECT_TRUE(box->reportsOf(Menu::CHOSEN).empty());
    // Left closes the submenu and gives the focus back to its item.
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_LEFT);
    EXPECT_FALSE(more->isVisible());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(row(menu, 3), panel->focusOwner);
    EXPECT_FALSE(row(menu, 3)->flags & MWTComponent::SELECTED);
    // The soft key opens it again; hiding the submenu closes the whole chain.
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_SOFT1);
    ASSERT_TRUE(more->isVisible());
    panel->lock();
    more->setVisible(false);
    panel->unlock();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(nullptr, menu->parent);
    EXPECT_EQ(nullptr, more->parent);
    EXPECT_TRUE(box->reportsOf(Menu::CHOSEN).empty() || chosen().back() == u"(none)");
}

TEST_F(MenuTest, TheFocusLeavingForAnotherWidgetDismissesTheMenu)
{
    TextField* tf = make<TextField>(u"TF");
    showAt(10, 10);
    send(Event::KEY_PRESSED, 0, 0, Menu::KEY_DOWN);
    EXPECT_TRUE(box->reportsOf(Menu::CHOSEN).empty());
    panel->lock();
    tf->requestFocus();
    panel->unlock();
    EXPECT_EQ((std::vector<std::u16string>{u"(none)"}), chosen());
}

TEST_F(MenuTest, ItemStatesAreFoundInSubmenusAndAMissingTextGivesAnEmptyMenu)
{
    MWTComponent* zoom = menu->setItemState(String(u"ZOOM"), String(u"DOC"), true);
    ASSERT_NE(nullptr, zoom);
    EXPECT_TRUE(zoom->isDisabled());
    EXPECT_EQ(u"DOC_", std::u16string(static_cast<LIButton*>(zoom)->image->keyPrefix.c_str()));
    EXPECT_EQ(nullptr, menu->setItemState(String(u"NOPE"), String(), true));
    menu->setMenu(String(u"NOTHING"), box);
    EXPECT_EQ(0, menu->children.size());
    EXPECT_EQ(0, menu->totalHeight);
    EXPECT_EQ(0, menu->submenus.size());
}

TEST_F(MenuTest, BlankPartsOfAnEntryAreSkipped)
{
    menu->setMenu(String(u"BLANK"), box);
    ASSERT_EQ(4, menu->children.size());
    EXPECT_EQ(u"DOC_", std::u16string(static_cast<LIButton*>(row(menu, 0))->image->keyPrefix.c_str()));
    MenuAccelerator* save = hintOf(row(menu, 1));
    ASSERT_NE(nullptr, save);
    EXPECT_EQ('S', save->keyCode);
    // A blank entry is an item without text; the entries after it are read as usual.
    EXPECT_EQ(u"BLANK2", nameOf(row(menu, 2)));
    EXPECT_EQ(u"END", nameOf(row(menu, 3)));
}

TEST_F(MenuTest, ASubmenuThatWouldContainItsOwnMenuIsLeftOut)
{
    menu->setMenu(String(u"LOOP"), box);
    ASSERT_EQ(2, menu->children.size());
    EXPECT_EQ(nullptr, submenuOf(row(menu, 1)));
    EXPECT_NE(std::string::npos, logText().find("Menu::addItem() submenu \"LOOP\" left out: it would contain itself"));
    // Two texts naming each other: the second one's way back is left out.
    menu->setMenu(String(u"PING"), box);
    ASSERT_EQ(1, menu->children.size());
    Menu* pong = submenuOf(row(menu, 0));
    ASSERT_NE(nullptr, pong);
    ASSERT_EQ(2, pong->children.size());
    EXPECT_EQ(nullptr, pong->submenus.get(row(pong, 0)));
    EXPECT_EQ(u"PONG1", nameOf(row(pong, 1)));
}

TEST_F(MenuTest, AMenuOnShowLeavesTheRootWhenItsCreatorGoes)
{
    showAt(10, 10);
    ASSERT_EQ(top, menu->parent);
    panel->lock();
    delete box;
    box = nullptr;
    bool stillInTheRoot = false;
    for (int i = 0; i < top->children.size(); ++i)
        stillInTheRoot = stillInTheRoot || top->children.elementAt(i) == menu;
    panel->unlock();
    menu = nullptr;
    EXPECT_FALSE(stillInTheRoot);
}


// A listener that builds the menu anew when an item is chosen, as an application switching menus does.
class Rebuilder : public MWTComponent {
public:
    int handleSkinEvent(int id, MWTComponent*, int, int, bool, Object*, Event*) override
    {
        if (id == Menu::CHOSEN && menu) {
            ++rebuilds;
            menu->setMenu(String(u"FILE"), this);
        }
        return 1;
    }
    Menu* menu = nullptr;
    int rebuilds = 0;
};

TEST_F(MenuTest, AMenuRebuiltWhenASubmenuItemIsChosenKeepsTheSubmenuUntilTheStylusIsDone)
{
    Rebuilder rebuilder;
    rebuilder.menu = menu;
    menu->setMenu(String(u"FILE"), &rebuilder);
    showAt(10, 10);
    MWTComponent* opener = row(menu, 3);
    int x, y;
    placeOf(opener, x, y);
    plat::GdiRect frame;
    plat::getWindowRect(panel->getWindowHandle(), frame);
    tap(frame.left + x + opener->bounds.width - 3, frame.top + y + opener->bounds.height / 2);
    Menu* more = menu->openSubmenu;
    ASSERT_NE(nullptr, more);
    MWTComponent* zoom = row(more, 0);
    placeOf(zoom, x, y);
    // The release chooses the item; the listener's rebuild drops the submenu while its item still handles the
    // release.
    tap(frame.left + x + zoom->bounds.width - 3, frame.top + y + zoom->bounds.height / 2);
    EXPECT_EQ(1, rebuilder.rebuilds);
    ASSERT_EQ(4, menu->children.size());
    EXPECT_NE(nullptr, submenuOf(row(menu, 3)));
    // The listener goes with this test; the box hears the menu again.
    menu->setMenu(String(u"FILE"), box);
}

} // namespace
