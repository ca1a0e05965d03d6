// The native edit control hosted in the widget tree: created from the widget's arguments, placed inside its margins,
// shown and hidden with the widget and its ancestors, disabled with it, and handing Tab back to the tree's focus
// travel; typed text reaches the control and a click on it focuses its widget.
#include <gtest/gtest.h>

#include "mawt/NativeTextField.h"
#include "mwt/AWTPeer.h"
#include "mwt/MwtClassIds.h"
#include "mwt/TextField.h"
#include "WidgetSkinTest.h"

namespace {

class AWTPeerTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_ED=mwt,AWTPeer,#none,0,0,1\nR_ED=20,40,100,24\nED_ARGS=TextField\nR_ED_INS=2,3,4,5\n"
                "C_TF=mwt,TextField,#none,0,0,1\nR_TF=20,200,60,20\n"
                "C_OTHER=mwt,MyAWTPeer,#none,0,0,1\nR_OTHER=20,100,60,20\nOTHER_ARGS=Button\n");
        tf = make<TextField>(u"TF");
        ed = make<AWTPeer>(u"ED");
        ASSERT_NE(nullptr, ed);
        pump();
    }
    std::vector<int> place()
    {
        Rectangle r;
        ed->control->getBounds(r);
        return {r.x, r.y, r.width, r.height};
    }
    NativeTextField* field() { return dynamic_cast<NativeTextField*>(ed->control); }

    AWTPeer* ed = nullptr;
    TextField* tf = nullptr;
};

TEST_F(AWTPeerTest, TheEditControlSitsInsideTheMarginsAndFollowsTheWidgetsVisibility)
{
    ASSERT_NE(nullptr, field());
    EXPECT_TRUE(ed->instanceof(OID_AWTPEER));
    EXPECT_EQ(ed, panel->nativeOwners.get(ed->control));
    EXPECT_EQ(static_cast<Container*>(panel), ed->control->getParent());
    EXPECT_TRUE(ed->control->isVisible());
    EXPECT_EQ((std::vector<int>{22, 43, 94, 16}), place());
    // The ancestor hidden: the control goes and is parked; shown again, it comes back to its place.
    panel->lock();
    box->setVisible(false);
    panel->unlock();
    EXPECT_FALSE(ed->control->isVisible());
    EXPECT_EQ(-500, place()[0]);
    EXPECT_EQ(-500, place()[1]);
    panel->lock();
    box->setVisible(true);
    panel->unlock();
    EXPECT_TRUE(ed->control->isVisible());
    EXPECT_EQ((std::vector<int>{22, 43, 94, 16}), place());
    // The widget itself hidden.
    panel->lock();
    ed->setVisible(false);
    panel->unlock();
    EXPECT_FALSE(ed->control->isVisible());
}

TEST_F(AWTPeerTest, TheControlStaysHiddenWhileAnAncestorIsHiddenWhateverItsWidgetDoes)
{
    panel->lock();
    box->setVisible(false);
    ed->setVisible(false);
    ed->setVisible(true);
    panel->unlock();
    pump();
    EXPECT_FALSE(ed->control->isVisible());
    plat::WindowHandle window = ed->control->getWindowHandle();
    EXPECT_FALSE(plat::isWindowVisible(window));
    panel->lock();
    box->setVisible(true);
    panel->unlock();
    pump();
    EXPECT_TRUE(ed->control->isVisible());
    EXPECT_TRUE(plat::isWindowVisible(window));
    EXPECT_EQ((std::vector<int>{22, 43, 94, 16}), place());
}

TEST_F(AWTPeerTest, TextTypedIntoTheControlIsItsText)
{
    plat::GdiRect r;
    plat::getWindowRect(ed->control->getWindowHandle(), r);
    tap(r.left + 5, r.top + 5);
    EXPECT_EQ(ed, panel->focusOwner);
    // Virtual keys without Shift type lower case.
    for (char c : std::string("HI"))
        press(c);
    EXPECT_EQ(std::u16string(u"hi"), std::u16string(ed->getText().c_str()));
    ed->setText(String(u"set"));
    pump();
    EXPECT_EQ(std::u16string(u"set"), std::u16string(field()->getText().c_str()));
}

TEST_F(AWTPeerTest, TabInTheControlMovesTheFocusToTheNextWidget)
{
    panel->lock();
    ed->requestFocus();
    panel->unlock();
    pump();
    EXPECT_EQ(ed, panel->focusOwner);
    EXPECT_EQ(ed->control, toolkit->focused);
    // The peer hands the key press targeted at the control to the panel.
    Event tab(static_cast<Component*>(ed->control), 0, Event::KEY_PRESSED, 0, 0, 9, 9, 0);
    panel->handleEvent(tab);
    pump();
    EXPECT_EQ(tf, panel->focusOwner);
    // Shift+Tab from the text field comes back, and the control takes the toolkit focus again.
    send(Event::KEY_PRESSED, 0, 0, 9, Event::SHIFT_MASK);
    pump();
    EXPECT_EQ(ed, panel->focusOwner);
    EXPECT_EQ(ed->control, toolkit->focused);
}

TEST_F(AWTPeerTest, AfterTabOutOfTheControlTypedKeysGoToTheWidgetTree)
{
    plat::GdiRect r;
    plat::getWindowRect(ed->control->getWindowHandle(), r);
    tap(r.left + 5, r.top + 5);
    ASSERT_EQ(ed, panel->focusOwner);
    ASSERT_EQ(ed->control, toolkit->focused);
    press(plat::KEY_TAB);
    EXPECT_EQ(tf, panel->focusOwner);
    EXPECT_EQ(static_cast<Component*>(panel), toolkit->focused);
    EXPECT_EQ(panel->getWindowHandle(), plat::getFocus());
    press('X');
    EXPECT_EQ(std::u16string(u""), std::u16string(ed->getText().c_str()));
    EXPECT_EQ(std::u16string(u"x"), std::u16string(tf->getText().c_str()));
}

TEST_F(AWTPeerTest, DisablingTheWidgetDisablesTheControl)
{
    ed->setDisabled(true);
    EXPECT_FALSE(ed->control->isEnabled());
    EXPECT_TRUE(ed->isDisabled());
    ed->setDisabled(false);
    EXPECT_TRUE(ed->control->isEnabled());
}

TEST_F(AWTPeerTest, OtherTypesHostNothingAndAnyNameEndingInAWTPeerMakesOne)
{
    AWTPeer* other = make<AWTPeer>(u"OTHER");
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(nullptr, other->control);
    EXPECT_TRUE(other->isFocusable());
    EXPECT_EQ(std::u16string(u"Button"), std::u16string(other->type.c_str()));
    EXPECT_EQ(std::u16string(u""), std::u16string(other->getText().c_str()));
}

TEST_F(AWTPeerTest, DeletingTheWidgetTakesTheControlOutOfThePanel)
{
    Component* control = ed->control;
    const int owned = panel->nativeOwners.size();
    panel->lock();
    box->deleteChild(ed);
    panel->unlock();
    EXPECT_EQ(owned - 1, panel->nativeOwners.size());
    for (int i = 0; i < panel->getComponentCount(); ++i)
        EXPECT_NE(control, panel->getComponent(i));
}

} // namespace
