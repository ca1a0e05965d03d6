// Message boxes from skin descriptions, driven by stylus and keys through the root skin panel: the parts shown and
// laid out around the text, the button row, the answer with the chosen button and the description's key, the
// default button and Enter, arrow keys moving between the buttons, modal capture and blinking parts.
#include <gtest/gtest.h>

#include "mwt/Label.h"
#include "mwt/MsgBox.h"
#include "mwt/MwtClassIds.h"
#include "platform/os/Clock.h"
#include "WidgetSkinTest.h"
#include "support/SiblingRemover.h"
#include "support/StepCounter.h"

namespace {

class MsgBoxTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        root.write("app/skin/msg.prop",
                   "IMAGE=none\nR_PADDING=5,4,10,6\n"
                   "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
                   "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,60,20\n"
                   "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=0,0,60,20\n"
                   "C_WAIT=mwt,MWTComponent,#none,0,0,1\nR_WAIT=0,0,180,10\n"
                   "C_WARN=mwt,MWTComponent,#none,1,0,1\nR_WARN=7,0,30,10\n"
                   "C_TITLE=mwt,MWTComponent,#none,0,0,1\nR_TITLE=0,0,10,10\nPRESHOW=TITLE\n"
                   "R_ICON_Q=32,0,16,16\nBLINK_W=1\n"
                   "ASK=ICON_Q|Save?|WARN,none|BTN_OK,BTN_CANCEL|MODAL|BTN_CANCEL\n"
                   "WIDE=none|x|WAIT|BTN_OK,BTN_CANCEL|plain|BTN_OK\n"
                   "INFO=none|Done|none|BTN_OK\n");
        openBox("C_MSG=mwt,MsgBox,msg,1,1,2\n");
        msg = make<MsgBox>(u"MSG");
        ASSERT_NE(nullptr, msg);
    }
    void showKey(const char16_t* key, bool now = true)
    {
        String k(key);
        panel->lock();
        msg->handleSkinEvent(MsgBox::SHOW, box, 0, 0, now, &k, nullptr);
        panel->unlock();
    }
    MWTComponent* part(const char16_t* name) { return msg->findChild(String(name)); }
    void tapPart(MWTComponent* w)
    {
        int x, y;
        placeOf(w, x, y);
        tapAt(x + w->bounds.width / 2, y + w->bounds.height / 2);
    }
    // The answers the box got: (id, flag, button name, description key).
    struct Answer {
        int id;
        bool flag;
        std::u16string button;
        std::u16string key;
        bool operator==(const Answer& o) const
        {
            return id == o.id && flag == o.flag && button == o.button && key == o.key;
        }
    };
    std::vector<Answer> answers()
    {
        std::vector<Answer> out;
        for (const WidgetBox::Report& r : box->reports) {
            if (r.source != msg || (r.id != 501 && r.id != 502))
                continue;
            out.push_back({r.id, r.flag, r.text, r.eventText});
        }
        return out;
    }

    MsgBox* msg = nullptr;
};

TEST_F(MsgBoxTest, TheButtonRowIsCentredWithItsGaps)
{
    EXPECT_TRUE(msg->instanceof(OID_MSGBOX));
    showKey(u"WIDE");
    // Box width from the extra: 15 + 180 + 5 = 200; two buttons of 60 with gaps of 10: total 150.
    EXPECT_EQ(200, msg->bounds.width);
    EXPECT_EQ(35, part(u"BTN_OK")->bounds.x);
    EXPECT_EQ(105, part(u"BTN_CANCEL")->bounds.x);
    // Without icon the text starts after the gap and the side margin; the extra below it after the vertical gap.
    EXPECT_EQ(15, msg->message->bounds.x);
    EXPECT_EQ(4, msg->message->bounds.y);
    const int below = 4 + msg->message->home.height + 6;
    EXPECT_EQ(below, part(u"WAIT")->bounds.y);
    EXPECT_EQ(below + 10 + 6, part(u"BTN_OK")->bounds.y);
    EXPECT_EQ(below + 10 + 6 + 20 + 4, msg->bounds.height);
    // Centred in the box.
    EXPECT_EQ((240 - 200) / 2, msg->bounds.x);
    EXPECT_TRUE(msg->isVisible());
    EXPECT_EQ(part(u"BTN_OK"), panel->focusOwner);
}

TEST_F(MsgBoxTest, EachDescriptionShowsOnlyItsPartsAndTheIconMovesTheText)
{
    showKey(u"ASK");
    EXPECT_EQ(16 + 10 + 5, msg->message->bounds.x);
    EXPECT_EQ(u"Save?", std::u16string(msg->message->lineAt(0).c_str()));
    // An extra with a centring anchor keeps its own x.
    EXPECT_EQ(7, part(u"WARN")->home.x);
    EXPECT_TRUE(part(u"BTN_CANCEL")->isVisible());
    showKey(u"INFO");
    EXPECT_FALSE(part(u"BTN_CANCEL")->isVisible());
    EXPECT_FALSE(part(u"WARN")->isVisible());
    EXPECT_TRUE(part(u"TITLE")->isVisible());
    EXPECT_EQ(0, msg->icon.width);
    EXPECT_EQ(1, msg->buttons.size());
    // Without description: logged; nothing but the permanent parts and the empty text.
    showKey(u"MISSING");
    EXPECT_NE(std::string::npos, logText().find("Msgbox: Config not found: MISSING"));
    EXPECT_EQ(0, msg->buttons.size());
}

TEST_F(MsgBoxTest, AStylusPressOnAButtonAnswersWithItsNameAndTheDescriptionsKey)
{
    showKey(u"WIDE");
    tapPart(part(u"BTN_OK"));
    tapPart(part(u"BTN_CANCEL"));
    EXPECT_EQ((std::vector<Answer>{{501, true, u"BTN_OK", u"WIDE"}, {501, false, u"BTN_CANCEL", u"WIDE"}}), answers());
    EXPECT_EQ(part(u"BTN_CANCEL"), msg->pressedButton);
}

// The box answers on the press, and its listener closes it then: the button never hears the release, so the
// trigger step ends its press, else it would look pressed and keep the pointer once the box shows again.
TEST_F(MsgBoxTest, AButtonWhoseBoxClosesOnThePressEndsItsPress)
{
    showKey(u"INFO");
    MWTComponent* ok = part(u"BTN_OK");
    int x, y;
    placeOf(ok, x, y);
    x += ok->bounds.width / 2;
    y += ok->bounds.height / 2;
    stylus(plat::InputEvent::STYLUS_DOWN, x, y);
    ASSERT_EQ((std::vector<Answer>{{501, true, u"BTN_OK", u"INFO"}}), answers());
    panel->lock();
    msg->setVisible(false);
    panel->unlock();
    stylus(plat::InputEvent::STYLUS_UP, x, y);
    fireTrigger();
    showKey(u"INFO");
    EXPECT_EQ(0, ok->captureState);
    EXPECT_EQ(0, ok->flags & MWTComponent::SELECTED);
}

TEST_F(MsgBoxTest, TheDefaultButtonTakesTheFocusAndArrowsMoveBetweenTheButtons)
{
    showKey(u"ASK");
    EXPECT_EQ(part(u"BTN_CANCEL"), msg->defaultButton);
    EXPECT_EQ(part(u"BTN_CANCEL"), panel->focusOwner);
    send(Event::KEY_PRESSED, 0, 0, 1006);
    EXPECT_EQ(part(u"BTN_OK"), panel->focusOwner);
    send(Event::KEY_PRESSED, 0, 0, 1007);
    EXPECT_EQ(part(u"BTN_CANCEL"), panel->focusOwner);
    send(Event::KEY_PRESSED, 0, 0, 1005);
    EXPECT_NE(part(u"BTN_CANCEL"), panel->focusOwner);
    // A key click of the focused button answers by key.
    box->reports.clear();
    panel->lock();
    part(u"BTN_OK")->requestFocus();
    panel->unlock();
    Event press(static_cast<Component*>(panel), 0, Event::KEY_PRESSED, 0, 0, 13, 13, 0);
    Event release(static_cast<Component*>(panel), 0, Event::KEY_RELEASED, 0, 0, 13, 13, 0);
    panel->handleEvent(press);
    panel->handleEvent(release);
    EXPECT_EQ((std::vector<Answer>{{502, true, u"BTN_OK", u"ASK"}}), answers());
    // The line-feed key at the box answers with the default button.
    box->reports.clear();
    Event lf(static_cast<Component*>(panel), 0, Event::KEY_PRESSED, 0, 0, 10, 10, 0);
    panel->lock();
    msg->handleSkinEvent(Event::KEY_PRESSED, msg, 0, 0, false, nullptr, &lf);
    panel->unlock();
    EXPECT_EQ((std::vector<Answer>{{502, false, u"BTN_CANCEL", u"ASK"}}), answers());
}

TEST_F(MsgBoxTest, AModalBoxGetsEveryPointerEvent)
{
    showKey(u"ASK");
    // Modal capture takes hold for a box already on show.
    showKey(u"ASK");
    EXPECT_TRUE(msg->modal);
    EXPECT_EQ(1, msg->captureState);
    EXPECT_EQ(msg, box->hoverChild);
    EXPECT_EQ(box, top->hoverChild);
    TestLabel* label = static_cast<TestLabel*>(child("LABEL"));
    const size_t before = label->seenOf(501).size();
    tapAt(label->bounds.x + 5, label->bounds.y + 5);
    EXPECT_EQ(before, label->seenOf(501).size());
    // The fifth field is read even when it is not MODAL, and the sixth still names the default button.
    showKey(u"WIDE");
    EXPECT_FALSE(msg->modal);
    EXPECT_EQ(part(u"BTN_OK"), msg->defaultButton);
}

TEST_F(MsgBoxTest, ABoxShownWithoutModalityAfterAModalDescriptionLetsThePointerGo)
{
    showKey(u"ASK");
    ASSERT_EQ(1, msg->captureState);
    showKey(u"WIDE");
    EXPECT_EQ(0, msg->captureState);
    // A tap beside the box reaches the widget under it.
    TestLabel* label = static_cast<TestLabel*>(child("LABEL"));
    const size_t before = label->seenOf(501).size();
    plat::GdiRect frame;
    plat::getWindowRect(panel->getWindowHandle(), frame);
    tap(frame.left + label->bounds.x + 5, frame.top + label->bounds.y + 5);
    EXPECT_EQ(before + 1, label->seenOf(501).size());
}

TEST_F(MsgBoxTest, PartsWithTheSameFirstLetterBlinkTogether)
{
    showKey(u"ASK");
    MWTComponent* warn = part(u"WARN");
    ASSERT_EQ(1, msg->blinking.size());
    EXPECT_EQ(warn, msg->blinking.elementAt(0));
    std::vector<bool> shown;
    for (int i = 0; i < 8; ++i) {
        plat::TestClock::advance(350);
        fireTrigger();
        shown.push_back(warn->isVisible());
    }
    // Shown for just over a second, hidden for just over 0.3 s.
    EXPECT_EQ((std::vector<bool>{true, true, false, true, true, true, false, true}), shown);
    // WAIT and WARN both begin with W.
    String both(u"none|x|WAIT,WARN|BTN_OK");
    msg->setSkinString(String(u"BOTH"), both);
    showKey(u"BOTH");
    EXPECT_EQ(2, msg->blinking.size());
}

TEST_F(MsgBoxTest, AModalBoxIsModalTheFirstTimeItOpens)
{
    panel->lock();
    msg->setVisible(false);
    panel->unlock();
    showKey(u"ASK");
    EXPECT_TRUE(msg->isVisible());
    EXPECT_EQ(1, msg->captureState);
    EXPECT_EQ(msg, box->hoverChild);
    TestLabel* label = static_cast<TestLabel*>(child("LABEL"));
    const size_t before = label->seenOf(501).size();
    tapAt(label->bounds.x + 5, label->bounds.y + 5);
    EXPECT_EQ(before, label->seenOf(501).size());
}

TEST_F(MsgBoxTest, ABlinkingPermanentPartComesBackWithTheNextDescription)
{
    msg->setSkinString(String(u"BLINK_T"), String(u"1"));
    MWTComponent* title = part(u"TITLE");
    ASSERT_NE(nullptr, title);
    showKey(u"ASK");
    ASSERT_TRUE(msg->blinking.contains(title));
    // Into the hidden phase.
    for (int i = 0; i < 4 && title->isVisible(); ++i) {
        plat::TestClock::advance(350);
        fireTrigger();
    }
    ASSERT_FALSE(title->isVisible());
    showKey(u"INFO");
    EXPECT_TRUE(title->isVisible());
    EXPECT_TRUE(msg->blinking.contains(title));
}

// A part ending its slide tells the panel that the pointer moved, and the widget under the pointer may answer by
// taking parts out of the box while the box's step walks them. The walk goes on with the parts still there and never
// reaches past them.
TEST_F(MsgBoxTest, PartsTakenOutWhenAPartEndsItsSlideLeaveTheBoxsStepOverTheRest)
{
    showKey(u"INFO");
    panel->lock();
    StepCounter* first = new StepCounter;
    first->skinRP = panel;
    first->home.set(0, 0, 5, 5);
    msg->addChild(first, 0);
    first->setVisible(true);
    TestLabel* side = new TestLabel;
    side->skinRP = panel;
    side->setLayer(1);
    side->home.set(20, 5, 100, 30);
    side->setSlideX(1);
    msg->addChild(side, -1);
    side->setVisible(true);
    MWTComponent* beforeSide = static_cast<MWTComponent*>(msg->children.elementAt(msg->children.size() - 2));
    ASSERT_NE(first, beforeSide);
    SiblingRemover* remover = new SiblingRemover;
    remover->home.set(200, 285, 20, 10);
    remover->setLayer(3);
    String shared(u"#none");
    remover->initSkin(box, &shared);
    box->addChild(remover, -1);
    remover->setVisible(true);
    panel->unlock();
    // The pointer rests on the remover while the part slides in.
    send(Event::MOUSE_MOVE, 205, 290);
    panel->lock();
    const int before = msg->children.size();
    remover->doomed = {side, beforeSide};
    panel->unlock();
    int steps = 0;
    for (; steps < 40 && side->isSliding(); ++steps)
        fireTrigger();
    EXPECT_FALSE(side->isSliding());
    EXPECT_TRUE(remover->doomed.empty());
    EXPECT_EQ(before - 2, msg->children.size());
    EXPECT_EQ(nullptr, side->parent);
    // The first part was walked in every step, the last one too.
    EXPECT_EQ(steps, first->steps);
    panel->lock();
    delete remover;
    delete side;
    delete first;
    panel->unlock();
}

} // namespace
