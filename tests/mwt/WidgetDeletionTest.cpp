// Widgets deleted by their listener from inside their own report, driven by stylus and keys through the root skin
// panel: the widget leaves the tree at once and is deleted when the dispatch ends, so that nothing on the way back
// touches it (each widget that reports: button, message box, menu, slider, combo box, list, scroll bar).
#include <gtest/gtest.h>

#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "mwt/Menu.h"
#include "mwt/MsgBox.h"
#include "mwt/Scrollbar.h"
#include "mwt/Slider.h"
#include "support/WidgetGallery.h"
#include "WidgetSkinTest.h"

namespace {

// A listener that deletes the widget reporting to it, through the widget's creator, on the report it waits for.
class Deleter : public MWTComponent {
public:
    // Reports from other widgets or with another id are answered with 1 and change nothing. On the
    // awaited one, the creator deletes the widget while that widget is still inside its own call
    // to this method, which is the situation these tests are about.
    int handleSkinEvent(int id, MWTComponent* source, int, int, bool, Object*, Event*) override
    {
        // The source is compared by address and not read. Once doomed is cleared, later reports
        // end here, so one watch leads to at most one deletion.
        if (!doomed || source != doomed || id != onId)
            return 1;
        creator->deleteChild(doomed);
        doomed = nullptr;
        ++deletions;
        return 1;
    }
    // Arms the listener for a single deletion. The creator passed in must be the component whose
    // deleteChild can take this widget. The deletions count is not reset here.
    void watch(MWTComponent* widget, MWTComponent* madeBy, int id)
    {
        doomed = widget;
        creator = madeBy;
        onId = id;
    }
    MWTComponent* creator = nullptr;
    MWTComponent* doomed = nullptr;
    int onId = 0;
    int deletions = 0;
};

// The tests make these widgets by name and aim by these rectangles, so a changed name or place
// here needs the same change in the test that uses it.
const char* const BOX_SKIN =
    "C_B=mwt,Button,#none,0,0,1\nR_B=20,150,60,20\n"
    "C_MSG=mwt,MsgBox,msg,1,1,2\n"
    "C_MENU=mwt,Menu,#none,0,0,3\nMENU_MENU_ARGS=ITEM,none,none,ICO,20,6,4\n"
    "C_ITEM=mwt,LIButton,#none,0,0,1\nITEM_ARGS=ICO,none,Item\nITEM_LIPOS=0,1,2,0,0,1,22,0,0,0\n"
    "R_ICO_S0=32,0,16,16\nFILE=Open|Save\n"
    "C_SL=mwt,Slider,#none,0,0,1\nR_SL=20,60,120,40\nSL_ARGS=THUMB,MARK,Y,Y,10,20,110,20\n"
    "R_THUMB_S0=32,0,16,16\nR_MARK_S0=0,0,8,8\n"
    "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
    "POP_LIST_ARGS=CELL,CELLSEL,none,20\nC_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nR_CELL_TILE0=4,4,8,8\nCELL_ARGS=none,none,row\n"
    "CELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_CELLSEL=mwt,LIButton,#none,0,0,2\nR_CELLSEL=0,0,0,0\nR_CELLSEL_TILE0=36,4,8,8\nCELLSEL_ARGS=none,none,row\n"
    "CELLSEL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_COMBO=mwt,ComboBox,#none,0,0,1\nR_COMBO=10,20,220,20\n"
    "COMBO_ARGS=FIELD,FIELD,none,POP,0,-3,none,Pick one\nCOMBO_ITEMS=0|none|Red|none|Green|none|Blue\n"
    "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,200,20\nFIELD_ARGS=none,none,x\n"
    "FIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\n";

class WidgetDeletionTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        // The message box names msg as its skin, so its properties are written before the box is
        // opened. The INFO entry is the key the message box test shows, and BTN_OK is the button
        // it taps.
        root.write("app/skin/msg.prop", "IMAGE=none\nR_PADDING=5,4,10,6\n"
                                        "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
                                        "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,60,20\n"
                                        "INFO=none|Done|none|BTN_OK\n");
        openBox(BOX_SKIN);
    }
    // dx and dy count from the widget's own corner; placeOf fills in where that corner lies.
    void tapOn(MWTComponent* w, int dx, int dy)
    {
        int x, y;
        placeOf(w, x, y);
        tapAt(x + dx, y + dy);
    }
    // The widget is gone from its creator and the tree, deleted once, after the report that deleted it.
    void expectDeleted(const char16_t* name)
    {
        EXPECT_EQ(1, deleter.deletions);
        EXPECT_EQ(nullptr, box->findCreatedChild(String(name), false));
        EXPECT_EQ(nullptr, top->findChild(String(name)));
        // Handles whatever is still queued now that the widget is gone.
        pump();
    }

    // As a fixture member it outlives the test body, so a widget that still has it as listener can
    // report during TearDown.
    Deleter deleter;
};

TEST_F(WidgetDeletionTest, AButtonDeletedOnItsPress)
{
    MWTComponent* b = make<MWTComponent>(u"B");
    ASSERT_NE(nullptr, b);
    b->listener = &deleter;
    // Waiting for the press means the release of the same tap arrives after the button was
    // deleted.
    deleter.watch(b, box, Event::MOUSE_DOWN);
    tapOn(b, 10, 10);
    expectDeleted(u"B");
}

TEST_F(WidgetDeletionTest, AMessageBoxDeletedOnItsAnswer)
{
    MsgBox* msg = make<MsgBox>(u"MSG");
    ASSERT_NE(nullptr, msg);
    String key(u"INFO");
    panel->lock();
    // The deleter goes in as the source of the request, and the answer is expected back there; no
    // listener is set on the box.
    msg->handleSkinEvent(MsgBox::SHOW, &deleter, 0, 0, true, &key, nullptr);
    panel->unlock();
    MWTComponent* ok = msg->findChild(String(u"BTN_OK"));
    ASSERT_NE(nullptr, ok);
    // The box is watched, not its button: the answer comes with the box as source.
    deleter.watch(msg, box, MsgBox::ANSWER_STYLUS);
    tapOn(ok, 5, 5);
    expectDeleted(u"MSG");
}

TEST_F(WidgetDeletionTest, AMenuDeletedOnTheItemChosen)
{
    panel->lock();
    Menu* menu = dynamic_cast<Menu*>(box->createChildNoInit(String(u"MENU")));
    ASSERT_NE(nullptr, menu);
    // The menu gets its listener together with the name of its entries, here the FILE line of the
    // skin.
    menu->setMenu(String(u"FILE"), &deleter);
    menu->show(nullptr, 10, 10);
    panel->unlock();
    MWTComponent* item = static_cast<MWTComponent*>(menu->children.elementAt(1));
    deleter.watch(menu, box, Menu::CHOSEN);
    tapOn(item, item->bounds.width - 3, item->bounds.height / 2);
    expectDeleted(u"MENU");
}

TEST_F(WidgetDeletionTest, ASliderDeletedOnItsFirstReport)
{
    Slider* sl = make<Slider>(u"SL");
    ASSERT_NE(nullptr, sl);
    sl->listener = &deleter;
    // Its first report of a press is followed by the value change.
    deleter.watch(sl, box, Event::MOUSE_DOWN);
    // The slider starts at (20, 60) and is 120 x 40, so (80, 85) lies 60 across and 25 down inside
    // it.
    send(Event::MOUSE_DOWN, 20 + 60, 60 + 25);
    send(Event::MOUSE_UP, 20 + 60, 60 + 25);
    expectDeleted(u"SL");
}

TEST_F(WidgetDeletionTest, AComboBoxDeletedOnTheRowPicked)
{
    ComboBox* combo = make<ComboBox>(u"COMBO");
    ASSERT_NE(nullptr, combo);
    combo->listener = &deleter;
    deleter.watch(combo, box, ComboBox::SELECTED_EVENT);
    // The first tap only opens the pop-up; the second one picks. The combo box ends at y 20 + 20 =
    // 40 and rows are 20 high, so y 40 + 40 + 10 = 90 is the middle of the third row, 80 to 100.
    tapOn(combo, 100, 10);
    ASSERT_TRUE(combo->isOpen());
    // The third row of the pop-up below the box.
    tapAt(30 + 50, 40 + 2 * 20 + 10);
    expectDeleted(u"COMBO");
}

class GalleryDeletionTest : public WidgetGalleryTest {
protected:
    Deleter deleter;
};

TEST_F(GalleryDeletionTest, AListDeletedOnTheRowSelected)
{
    List* list = dynamic_cast<List*>(widget("ROWS"));
    ASSERT_NE(nullptr, list);
    // Read while the list still exists; the deletion goes through this parent.
    MWTComponent* creator = list->parent;
    panel->lock();
    for (const char16_t* text : {u"one", u"two", u"three"})
        list->addItem(String(text), nullptr);
    list->updateLayout(true);
    // The key pressed below goes to the focus owner, so the list has to take the focus first.
    list->requestFocus();
    panel->unlock();
    show();
    // Set only after the rows, layout and focus are done, so that reports from the preparation do
    // not reach the deleter.
    list->listener = &deleter;
    deleter.watch(list, creator, List::SELECTED_EVENT);
    press(plat::KEY_DOWN);
    EXPECT_EQ(1, deleter.deletions);
    EXPECT_EQ(nullptr, widget("ROWS"));
    show();
}

TEST_F(GalleryDeletionTest, AScrollBarDeletedOnItsValueChange)
{
    Scrollbar* bar = dynamic_cast<Scrollbar*>(widget("VBAR"));
    ASSERT_NE(nullptr, bar);
    MWTComponent* creator = bar->parent;
    panel->lock();
    // The two numbers of the range travel in the x and y arguments. Without a range the arrow
    // would have no value to change.
    bar->handleSkinEvent(Scrollbar::SET_RANGE, bar, 100, 10, false, nullptr, nullptr);
    panel->unlock();
    show();
    bar->listener = &deleter;
    deleter.watch(bar, creator, Scrollbar::VALUE_CHANGED);
    MWTComponent* arrow = bar->findChild(String(u"DOWN"));
    ASSERT_NE(nullptr, arrow);
    // The press already deletes the bar with its arrow.
    const int x = screenX(arrow, 3), y = screenY(arrow, 3);
    // The release uses the coordinates saved above, so it needs nothing from the arrow that the
    // press deletes.
    plat::injectStylus(plat::InputEvent::STYLUS_DOWN, x, y);
    plat::injectStylus(plat::InputEvent::STYLUS_UP, x, y);
    pump();
    EXPECT_EQ(1, deleter.deletions);
    EXPECT_EQ(nullptr, widget("VBAR"));
    show();
}

} // namespace
