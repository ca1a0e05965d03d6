// Combo boxes driven by stylus and keys through the root skin panel: items and the first selection from the skin,
// the empty text for selections outside the items, the pop-up opened below the box (its width kept inside the box
// and the parent also for a box right of centre), rows picked by stylus and keys, the focus look, and native
// controls hidden while the pop-up is open.
#include <gtest/gtest.h>

#include "mawt/Rectangle.h"
#include "mwt/AWTPeer.h"
#include "mwt/ComboBox.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/TablePanel.h"
#include "mwt/MwtClassIds.h"
#include "WidgetSkinTest.h"

namespace {

const char* const LIST_SKIN =
    "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
    "POP_LIST_ARGS=CELL,CELLSEL,none,20\nC_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nR_CELL_TILE0=4,4,8,8\nCELL_ARGS=none,none,row\n"
    "CELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_CELLSEL=mwt,LIButton,#none,0,0,2\nR_CELLSEL=0,0,0,0\nR_CELLSEL_TILE0=36,4,8,8\nCELLSEL_ARGS=none,none,row\n"
    "CELLSEL_LIPOS=0,0,0,0,0,0,2,2,0,0\n";

class ComboBoxTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox(std::string(LIST_SKIN) +
                "C_COMBO=mwt,ComboBox,#none,0,0,1\nR_COMBO=10,20,220,20\n"
                "COMBO_ARGS=FIELD,FFIELD,ARROW,POP,0,-3,NOIMG,Pick one\n"
                "COMBO_ITEMS=1|RED|Red|GRN|Green|NOPE|Blue|RED|Again\n"
                "R_RED=36,4,8,8\nR_GRN=0,0,8,8\nR_NOIMG=16,0,8,8\n"
                "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,200,20\nFIELD_ARGS=ICO,none,x\n"
                "FIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\nR_ICO_S0=32,0,16,16\n"
                "C_FFIELD=mwt,LIButton,#none,0,0,1\nR_FFIELD=0,0,200,20\nFFIELD_ARGS=ICO,none,x\n"
                "FFIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\n"
                "C_ARROW=mwt,MWTComponent,#none,2,0,1\nR_ARROW=20,0,20,20\n"
                "C_RIGHT=mwt,ComboBox,#none,0,0,1\nR_RIGHT=150,60,80,20\n"
                "RIGHT_ARGS=FIELD,FFIELD,none,POP,0,60\nRIGHT_ITEMS=-1|GRN|One|GRN|Two\nRIGHT_CURSORFOCUS=1\n"
                "C_ED=mwt,AWTPeer,#none,0,0,1\nR_ED=20,200,100,24\nED_ARGS=TextField\n"
                "C_PLAIN=mwt,ComboBox,#none,0,0,1\nR_PLAIN=10,100,220,20\nPLAIN_ARGS=FIELD,none,none,POP,0,60\n");
        combo = make<ComboBox>(u"COMBO");
        ASSERT_NE(nullptr, combo);
    }
    std::u16string shown(ComboBox* c)
    {
        LIButton* li = static_cast<LIButton*>(c->currentField);
        return std::u16string(li->label->lineAt(0).c_str());
    }
    std::vector<int> reported(ComboBox* c)
    {
        std::vector<int> out;
        for (const WidgetBox::Report& r : box->reportsOf(ComboBox::SELECTED_EVENT))
            if (r.source == c)
                out.push_back(r.x);
        return out;
    }
    static std::vector<int> boundsOf(MWTComponent* w)
    {
        return {w->bounds.x, w->bounds.y, w->bounds.width, w->bounds.height};
    }
    void tapField(ComboBox* c)
    {
        int x, y;
        placeOf(c, x, y);
        tapAt(x + 100, y + 10);
    }

    ComboBox* combo = nullptr;
};

// "none" in the arguments is no part: a box without a look of its own while focused keeps its one field, and nothing
// is looked for under the name "none".
TEST_F(ComboBoxTest, ANonePartIsNoPart)
{
    ComboBox* plain = make<ComboBox>(u"PLAIN");
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(nullptr, plain->field);
    EXPECT_EQ(nullptr, plain->focusField);
    EXPECT_EQ(nullptr, plain->extra);
    EXPECT_EQ(std::string::npos, logText().find("\"none\""));
}

TEST_F(ComboBoxTest, ItemsAndTheFirstSelectionComeFromTheSkin)
{
    EXPECT_TRUE(combo->instanceof(OID_COMBOBOX));
    ASSERT_EQ(4, combo->popup->items.size());
    EXPECT_EQ(1, combo->selected);
    EXPECT_EQ(u"Green", shown(combo));
    EXPECT_EQ((std::vector<int>{1}), reported(combo));
    EXPECT_EQ(0, combo->currentImage->x);
    EXPECT_EQ(nullptr, combo->popup->images.elementAt(2));
    EXPECT_TRUE(combo->isFocusable());
    EXPECT_FALSE(combo->field->isFocusable());
    EXPECT_TRUE(combo->extra->isVisible());
    EXPECT_FALSE(combo->isOpen());
}

TEST_F(ComboBoxTest, SelectionsOutsideTheItemsShowTheEmptyTextAndImage)
{
    for (int index : {4, -5}) {
        combo->select(2, false);
        combo->select(index, true);
        EXPECT_EQ(-1, combo->selected) << index;
        EXPECT_EQ(u"Pick one", shown(combo)) << index;
        EXPECT_EQ(combo->emptyImage, combo->currentImage);
        EXPECT_EQ(-1, combo->popup->selected);
    }
    EXPECT_EQ((std::vector<int>{1, 4, -5}), reported(combo));
}

TEST_F(ComboBoxTest, ThePopupOpensBelowTheBoxAndARowPickedByStylusClosesIt)
{
    tapField(combo);
    ASSERT_TRUE(combo->isOpen());
    // Three rows of 20; from 20 right of the box's left edge to its right edge.
    EXPECT_EQ((std::vector<int>{10 + 20, 20 + 20, 200, 60}), boundsOf(combo->popup));
    EXPECT_EQ(box, combo->popup->parent);
    EXPECT_EQ(3, combo->popup->getLayer());
    EXPECT_EQ(combo->popup, panel->focusOwner);
    // The third row (index 2).
    tapAt(30 + 50, 40 + 2 * 20 + 10);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(2, combo->selected);
    EXPECT_EQ(u"Blue", shown(combo));
    EXPECT_EQ(2, reported(combo).back());
    EXPECT_EQ(combo, panel->focusOwner);
    // A second press on the field closes an open pop-up.
    tapField(combo);
    EXPECT_TRUE(combo->isOpen());
    tapField(combo);
    EXPECT_FALSE(combo->isOpen());
}

TEST_F(ComboBoxTest, ThePopupOfABoxRightOfCentreKeepsAPositiveWidthInsideItsParent)
{
    ComboBox* right = make<ComboBox>(u"RIGHT");
    ASSERT_NE(nullptr, right);
    EXPECT_EQ(-1, right->selected);
    EXPECT_EQ((std::vector<int>{-1}), reported(right));
    panel->lock();
    right->open();
    panel->unlock();
    // The box's own width less 2 x its x would be 80 - 300.
    EXPECT_EQ((std::vector<int>{170, 80, 60, 60}), boundsOf(right->popup));
    panel->lock();
    right->close();
    // Even a box reaching past its parent's right edge.
    right->setBounds(200, 60, 80, 20);
    right->open();
    panel->unlock();
    EXPECT_EQ((std::vector<int>{220, 80, 20, 60}), boundsOf(right->popup));
}

TEST_F(ComboBoxTest, KeysMoveTheSelectionInThePopupAndEnterClosesIt)
{
    panel->lock();
    combo->requestFocus();
    panel->unlock();
    // The focus look: the second field shows the selection.
    EXPECT_EQ(combo->focusField, combo->currentField);
    EXPECT_TRUE(combo->focusField->isVisible());
    EXPECT_FALSE(combo->field->isVisible());
    EXPECT_EQ(u"Green", shown(combo));
    // Without "CURSORFOCUS" keys go to the list: down selects the next item.
    send(Event::KEY_PRESSED, 0, 0, 1005);
    EXPECT_EQ(2, combo->selected);
    tapField(combo);
    ASSERT_TRUE(combo->isOpen());
    send(Event::KEY_PRESSED, 0, 0, 1005);
    EXPECT_EQ(3, combo->selected);
    EXPECT_TRUE(combo->isOpen());
    send(Event::KEY_PRESSED, 0, 0, 13);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(3, combo->selected);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3}), reported(combo));
}

TEST_F(ComboBoxTest, AKeyTheListLeavesGoesOnToTheBoxsListener)
{
    panel->lock();
    combo->requestFocus();
    panel->unlock();
    box->reports.clear();
    // Escape moves nothing in the list: the box's listener hears it once, from the box.
    send(Event::KEY_PRESSED, 0, 0, 27);
    int heard = 0;
    for (const WidgetBox::Report& r : box->reportsOf(Event::KEY_PRESSED))
        heard += r.source == combo ? 1 : 0;
    EXPECT_EQ(1, heard);
    EXPECT_EQ(1, combo->selected);
}

TEST_F(ComboBoxTest, WithCursorFocusLeftAndRightStepTheItems)
{
    ComboBox* right = make<ComboBox>(u"RIGHT");
    panel->lock();
    right->requestFocus();
    panel->unlock();
    send(Event::KEY_PRESSED, 0, 0, 1007);
    EXPECT_EQ(0, right->selected);
    send(Event::KEY_PRESSED, 0, 0, 1007);
    EXPECT_EQ(1, right->selected);
    send(Event::KEY_PRESSED, 0, 0, 1006);
    EXPECT_EQ(0, right->selected);
}

TEST_F(ComboBoxTest, FocusMovingInsideThePopupKeepsItOpenAndElsewhereClosesIt)
{
    panel->lock();
    combo->open();
    combo->handleSkinEvent(Event::LOST_FOCUS, combo->popup, 0, 0, false, combo->popup->body, nullptr);
    panel->unlock();
    EXPECT_TRUE(combo->isOpen());
    panel->lock();
    combo->handleSkinEvent(Event::LOST_FOCUS, combo->popup, 0, 0, false, box, nullptr);
    panel->unlock();
    EXPECT_FALSE(combo->isOpen());
}

// The focus taken by another widget while the pop-up is open closes the pop-up; the box does not take the focus back
// on the way, so it shows its field without the focus look and the widget that took the focus is the only one that
// heard it gained.
TEST_F(ComboBoxTest, FocusTakenElsewhereWhileThePopupIsOpenLeavesTheBoxWithoutTheFocusLook)
{
    ComboBox* right = make<ComboBox>(u"RIGHT");
    ASSERT_NE(nullptr, right);
    tapField(combo);
    ASSERT_TRUE(combo->isOpen());
    ASSERT_EQ(combo->popup, panel->focusOwner);
    panel->lock();
    right->requestFocus();
    panel->unlock();
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(right, panel->focusOwner);
    EXPECT_EQ(combo->field, combo->currentField);
    EXPECT_TRUE(combo->field->isVisible());
    EXPECT_FALSE(combo->focusField->isVisible());
    EXPECT_EQ(right->focusField, right->currentField);
    // Back to the box: it gains the focus and shows its focus look again.
    panel->lock();
    combo->requestFocus();
    panel->unlock();
    EXPECT_EQ(combo, panel->focusOwner);
    EXPECT_EQ(combo->focusField, combo->currentField);
    EXPECT_EQ(right->field, right->currentField);
}

// A press on a widget where nothing takes the focus leaves it with the pop-up, which closes: the box takes it back.
TEST_F(ComboBoxTest, APressWhereNothingTakesTheFocusClosesThePopupAndTheBoxKeepsTheFocus)
{
    tapField(combo);
    ASSERT_TRUE(combo->isOpen());
    panel->lock();
    combo->handleSkinEvent(Event::LOST_FOCUS, combo->popup, 0, 0, false, box, nullptr);
    panel->unlock();
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(combo, panel->focusOwner);
    EXPECT_EQ(combo->focusField, combo->currentField);
}

TEST_F(ComboBoxTest, NativeControlsHideWhileThePopupIsOpen)
{
    AWTPeer* ed = make<AWTPeer>(u"ED");
    ASSERT_NE(nullptr, ed);
    ASSERT_TRUE(ed->control->isVisible());
    tapField(combo);
    ASSERT_TRUE(combo->isOpen());
    EXPECT_FALSE(ed->control->isVisible());
    // Closed by picking a row (the second).
    tapAt(30 + 50, 40 + 20 + 10);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_TRUE(ed->control->isVisible());
}

// Hidden while the pop-up is open, an edit control is parked off the panel; once the pop-up closes it is back at its
// widget's place, though nothing was laid out meanwhile.
TEST_F(ComboBoxTest, ANativeControlIsBackInItsPlaceWhenThePopupCloses)
{
    AWTPeer* ed = make<AWTPeer>(u"ED");
    ASSERT_NE(nullptr, ed);
    Rectangle before;
    ed->control->getBounds(before);
    // The edit control of ED (20, 200, 100 x 24) in the box at the panel's origin.
    ASSERT_EQ((std::vector<int>{20, 200, 100, 24}),
              (std::vector<int>{before.x, before.y, before.width, before.height}));
    tapField(combo);
    ASSERT_TRUE(combo->isOpen());
    tapAt(30 + 50, 40 + 20 + 10);
    ASSERT_FALSE(combo->isOpen());
    Rectangle after;
    ed->control->getBounds(after);
    EXPECT_TRUE(ed->control->isVisible());
    EXPECT_EQ((std::vector<int>{20, 200, 100, 24}), (std::vector<int>{after.x, after.y, after.width, after.height}));
}

} // namespace
