// The pen message box over the widget gallery's strip: layout from the skin entries, the codes the pressed buttons
// send to the command (by injected stylus taps), unknown entries, blinking, and the box on screen.
#include "peloxmc/MPenMsgBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mawt/Event.h"
#include "mwt/Label.h"
#include "peloxmc/UICommand.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "support/ScreenWindow.h"
#include "support/WidgetGallery.h"

namespace {

// Makes the box under its class name, as the pen panel's factory does.
class PenBoxFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.endsWith(u".MPenMsgBox") ? new MPenMsgBox : nullptr;
    }
};

// A command that records what the box reports to it.
class RecordingCommand : public UICommand {
public:
    RecordingCommand() : UICommand(nullptr) {}
    struct Report {
        int code;
        std::u16string name;
        MWTComponent* dialog;
        bool operator==(const Report& o) const { return code == o.code && name == o.name && dialog == o.dialog; }
    };
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override
    {
        reports.push_back({code, reinterpret_cast<const MCHAR*>(value), dialog});
        return 1;
    }
    std::vector<Report> reports;
};

class MPenMsgBoxTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        // Margin x 6, margin y 4, gap between buttons 10, gap between rows 5. The strip: green at 0, red at 8.
        root.write("app/skin/penmsg.prop",
                   "IMAGE=gallery\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
                   "R_PADDING=6,4,10,5\nR_TILE0=16,0,8,8\n"
                   "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
                   "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,40,16\nR_BTN_OK_TILE0=0,0,8,8\n"
                   "C_btn_cancel=mwt,Button,#none,0,0,1\nR_btn_cancel=0,0,50,16\n"
                   "C_BTN_NO=mwt,Button,#none,0,0,1\nR_BTN_NO=0,0,30,16\n"
                   "C_BTN_CLOSE=mwt,Button,#none,0,0,1\nR_BTN_CLOSE=0,0,30,16\n"
                   "C_BTN_EXIT=mwt,Button,#none,0,0,1\nR_BTN_EXIT=0,0,30,16\n"
                   "C_BTN_LATER=mwt,Button,#none,0,0,1\nR_BTN_LATER=0,0,30,16\n"
                   "C_NOTE=mwt,MWTComponent,#none,0,0,1\nR_NOTE=0,0,150,10\n"
                   "C_MID=mwt,MWTComponent,#none,1,0,1\nR_MID=9,0,20,10\n"
                   "C_TITLE=mwt,MWTComponent,#none,0,0,1\nR_TITLE=0,0,10,10\nPRESHOW=TITLE\n"
                   "R_ICON_STOP=8,0,8,8\nBLINK_NOTE=1\n"
                   "ASK=ICON_STOP|Save?|none|BTN_OK,btn_cancel|Modal|BTN_OK\n"
                   "PLAIN=none| Done\\u0021 |none|BTN_OK\n"
                   "ROW=none|x|NOTE, MID|BTN_NO,BTN_CLOSE,BTN_EXIT\n"
                   "FIRST=none|x|none|BTN_OK,btn_cancel,BTN_NO\n"
                   "SECOND=none|x|none|BTN_CLOSE,BTN_EXIT,BTN_LATER\n"
                   "TWICE=none|x|none|BTN_OK,BTN_NO,BTN_OK\n"
                   "CHOICE=none|x|none|BTN_OK,BTN_LATER\n");
        app->registerFactory(&factory, true);
        msg = makeBox(u"penmsg");
    }
    // A box over the gallery, not among its widgets, set up from the given skin.
    MPenMsgBox* makeBox(const char16_t* skinName)
    {
        panel->lock();
        MPenMsgBox* box = new MPenMsgBox;
        top->createdChildren.addElement(box);
        box->setLayer(2);
        gallery->setVisible(false);
        String skin(skinName);
        box->initSkin(top, &skin);
        top->addChild(box, -1);
        box->ui = &command;
        panel->unlock();
        return box;
    }
    void TearDown() override
    {
        if (app)
            app->registerFactory(&factory, false);
        WidgetGalleryTest::TearDown();
    }
    // The configure event as the panel sends it; text (may be null) as the event record's argument.
    int configure(const char16_t* key, const char16_t* text = nullptr)
    {
        String k(key), t(text ? text : u"");
        Event record(msg, MPenMsgBox::EVENT_CONFIGURE, text ? &t : nullptr);
        panel->lock();
        const int handled = msg->handleSkinEvent(MPenMsgBox::EVENT_CONFIGURE, gallery, 0, 0, true, &k, &record);
        panel->unlock();
        show();
        return handled;
    }
    MWTComponent* part(const char16_t* name) { return msg->findChild(String(name)); }
    void tapPart(MWTComponent* w) { click(w, w->bounds.width / 2, w->bounds.height / 2); }

    PenBoxFactory factory;
    RecordingCommand command;
    MPenMsgBox* msg = nullptr;
};

TEST_F(MPenMsgBoxTest, TheTextFollowsTheIconAndTheButtonRowIsCentred)
{
    EXPECT_TRUE(msg->instanceof(OID_MPENMSGBOX));
    ASSERT_EQ(1, configure(u"ASK"));
    // The text starts after the icon (8 wide) and the left margin, at the top margin.
    EXPECT_EQ(8 + 6, msg->message->bounds.x);
    EXPECT_EQ(4, msg->message->bounds.y);
    EXPECT_EQ(u"Save?", std::u16string(msg->message->lineAt(0).c_str()));
    const int textWidth = msg->message->home.width, textHeight = msg->message->home.height;
    // Buttons 40 and 50 with one gap of 10: a row of 100; the box is as wide as the row and two gaps when that is
    // wider than the text.
    const int width = std::max(textWidth + 14 + 6, 120);
    EXPECT_EQ(width, msg->bounds.width);
    EXPECT_EQ((width - 100) / 2, part(u"BTN_OK")->bounds.x);
    EXPECT_EQ((width - 100) / 2 + 50, part(u"btn_cancel")->bounds.x);
    EXPECT_EQ(4 + textHeight + 5, part(u"BTN_OK")->bounds.y);
    EXPECT_EQ(4 + textHeight + 5 + 4 + 16, msg->bounds.height);
    EXPECT_TRUE(msg->modal);
    EXPECT_EQ(part(u"BTN_OK"), msg->defaultButton);
    EXPECT_EQ(part(u"BTN_OK"), panel->focusOwner);

    // Without icon the text starts at the left margin; tokens are trimmed and escapes read.
    ASSERT_EQ(1, configure(u"PLAIN"));
    EXPECT_EQ(6, msg->message->bounds.x);
    EXPECT_EQ(u"Done!", std::u16string(msg->message->lineAt(0).c_str()));
    EXPECT_FALSE(part(u"btn_cancel")->isVisible());
    EXPECT_TRUE(part(u"TITLE")->isVisible());
    EXPECT_FALSE(msg->modal);
    EXPECT_EQ(nullptr, msg->defaultButton);
}

// A button named twice in an entry stands once in the row, where it is first named.
TEST_F(MPenMsgBoxTest, AButtonNamedTwiceStandsOnceInTheRow)
{
    ASSERT_EQ(1, configure(u"TWICE"));
    ASSERT_EQ(2, msg->buttons.size());
    // Buttons 40 and 30 with one gap of 10: a row of 80, and the box at least as wide as the row and two gaps.
    const int width = msg->bounds.width;
    EXPECT_GE(width, 100);
    EXPECT_EQ((width - 80) / 2, part(u"BTN_OK")->bounds.x);
    EXPECT_EQ((width - 80) / 2 + 50, part(u"BTN_NO")->bounds.x);
}

TEST_F(MPenMsgBoxTest, ExtraLabelsStackBelowTheTextAndTheEventsTextReplacesTheEntrys)
{
    ASSERT_EQ(1, configure(u"ROW", u"first|second"));
    ASSERT_EQ(2, msg->message->lineCount());
    EXPECT_EQ(u"second", std::u16string(msg->message->lineAt(1).c_str()));
    const int textBottom = 4 + msg->message->home.height;
    // NOTE goes to the text's x; MID is centred by its own flags and keeps its x.
    EXPECT_EQ(6, part(u"NOTE")->bounds.x);
    EXPECT_EQ(textBottom + 5, part(u"NOTE")->bounds.y);
    EXPECT_EQ(9, part(u"MID")->home.x);
    EXPECT_EQ(textBottom + 5 + 10 + 5, part(u"MID")->bounds.y);
    // NOTE is the widest: 150 + 6 + 6. Three buttons of 30 and two gaps make 110, centred.
    EXPECT_EQ(162, msg->bounds.width);
    EXPECT_EQ((162 - 110) / 2, part(u"BTN_NO")->bounds.x);
    EXPECT_EQ((162 - 110) / 2 + 80, part(u"BTN_EXIT")->bounds.x);
}

TEST_F(MPenMsgBoxTest, EachButtonSendsItsCodeWithItsNameAndTheBox)
{
    struct Row {
        const char16_t* entry;
        const char16_t* button;
        int code;
    };
    const Row rows[] = {{u"FIRST", u"BTN_OK", 4},     {u"FIRST", u"btn_cancel", 5}, {u"FIRST", u"BTN_NO", 5},
                        {u"SECOND", u"BTN_CLOSE", 5}, {u"SECOND", u"BTN_EXIT", 5},  {u"SECOND", u"BTN_LATER", 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button, row.button + std::char_traits<char16_t>::length(row.button)));
        ASSERT_EQ(1, configure(row.entry));
        command.reports.clear();
        tapPart(part(row.button));
        EXPECT_EQ((std::vector<RecordingCommand::Report>{{row.code, row.button, msg}}), command.reports);
    }
}

// Escape answers as a tap on the first button that declines or leaves, or on the only button of a notice; a box whose
// buttons all go on answers nothing to it.
TEST_F(MPenMsgBoxTest, EscapeAnswersWithTheLeavingButton)
{
    struct Row {
        const char16_t* entry;
        std::vector<RecordingCommand::Report> reports;
    };
    const Row rows[] = {{u"FIRST", {{5, u"btn_cancel", nullptr}}},
                        {u"SECOND", {{5, u"BTN_CLOSE", nullptr}}},
                        {u"PLAIN", {{4, u"BTN_OK", nullptr}}},
                        {u"CHOICE", {}}};
    for (Row row : rows) {
        SCOPED_TRACE(std::string(row.entry, row.entry + std::char_traits<char16_t>::length(row.entry)));
        ASSERT_EQ(1, configure(row.entry));
        command.reports.clear();
        plat::injectKey(plat::KEY_ESCAPE, true);
        plat::injectKey(plat::KEY_ESCAPE, false);
        plat::pumpUntilIdle();
        for (RecordingCommand::Report& r : row.reports)
            r.dialog = msg;
        EXPECT_EQ(row.reports, command.reports);
    }
}

// The box is closed while one of its buttons is pressed: the button never hears the release, so the trigger step
// ends its press, else it would look pressed and keep the pointer once the box shows again.
TEST_F(MPenMsgBoxTest, AButtonPressedWhileTheBoxIsClosedEndsItsPress)
{
    ASSERT_EQ(1, configure(u"PLAIN"));
    MWTComponent* ok = part(u"BTN_OK");
    down(ok, ok->bounds.width / 2, ok->bounds.height / 2);
    ASSERT_NE(0, ok->captureState);
    panel->lock();
    msg->setVisible(false);
    panel->unlock();
    up(ok, ok->bounds.width / 2, ok->bounds.height / 2);
    fireTrigger();
    ASSERT_EQ(1, configure(u"PLAIN"));
    EXPECT_EQ(0, ok->captureState);
    EXPECT_EQ(0, ok->flags & MWTComponent::SELECTED);
    EXPECT_TRUE(command.reports.empty());
}

TEST_F(MPenMsgBoxTest, AnUnknownEntryIsLoggedAndLeavesOnlyTheBaseChildren)
{
    ASSERT_EQ(1, configure(u"ASK"));
    EXPECT_EQ(0, configure(u"MISSING"));
    EXPECT_NE(std::string::npos,
              logText().find("****** SEVERE ERROR ****** MPenMsgBox::handleSkinEvent unknown configuration: MISSING"));
    EXPECT_FALSE(part(u"BTN_OK")->isVisible());
    EXPECT_FALSE(msg->message->isVisible());
    EXPECT_TRUE(part(u"TITLE")->isVisible());
}

TEST_F(MPenMsgBoxTest, BlinkingChildrenShowForOneSecondAndHideForAThird)
{
    ASSERT_EQ(1, configure(u"ROW"));
    MWTComponent* note = part(u"NOTE");
    ASSERT_EQ(1, msg->blinkChildren.size());
    std::vector<bool> shown;
    for (int i = 0; i < 8; ++i) {
        plat::TestClock::advance(350);
        fireTrigger();
        shown.push_back(note->isVisible());
    }
    EXPECT_EQ((std::vector<bool>{true, true, false, true, true, true, false, true}), shown);
}

TEST_F(MPenMsgBoxTest, ABaseChildCaughtHiddenByItsBlinkShowsAgainWithTheNextEntry)
{
    root.write("app/skin/penblink.prop",
               "IMAGE=gallery\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
               "R_PADDING=6,4,10,5\n"
               "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
               "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,40,16\n"
               "C_WARN=mwt,MWTComponent,#none,0,0,1\nR_WARN=0,0,10,10\nPRESHOW=WARN\nBLINK_WARN=1\n"
               "PLAIN=none|x|none|BTN_OK\n");
    msg = makeBox(u"penblink");
    ASSERT_EQ(1, configure(u"PLAIN"));
    MWTComponent* warn = part(u"WARN");
    plat::TestClock::advance(1001);
    fireTrigger();
    ASSERT_FALSE(warn->isVisible());
    ASSERT_EQ(1, configure(u"PLAIN"));
    EXPECT_TRUE(warn->isVisible());
    EXPECT_TRUE(msg->blinkChildren.contains(warn));
}

TEST_F(MPenMsgBoxTest, TheBoxOnScreenShowsItsIconAndButton)
{
    ASSERT_EQ(1, configure(u"ASK"));
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_PENMSGBOX_PNG", root.file("penmsgbox.png")));
    // The icon at the margins (red strip cell), the OK button's surface (green strip cell), the box's own surface
    // in the gap between the buttons (grey strip cell).
    EXPECT_EQ(RED, colourAt(msg, 6 + 4, 4 + 4));
    MWTComponent* ok = part(u"BTN_OK");
    EXPECT_EQ(GREEN, colourAt(ok, 20, 8));
    EXPECT_EQ(GREY, colourAt(msg, ok->bounds.x + 40 + 5, ok->bounds.y + 8));
}

} // namespace
