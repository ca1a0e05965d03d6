// test-labels: threads
// The keypad's message box headless in the keypad panel: the message's buttons become the soft keys and report by
// their names, a first button "none" leaves the left key without effect, a given text replaces the message's, the
// further children stack below the text, and blinking children show for a second and hide for a third of one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/Label.h"
#include "peloxmc/MKeyMsgBox.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"
#include "platform/os/Clock.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// Padding: 6 from the left, 4 from the top, 3 between children. The note is 12 high, the title keeps its own x.
const char* const BOX_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_PADDING=6,4,0,3\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
    "C_NOTE=mwt,MWTComponent,#none,0,0,1\nR_NOTE=0,0,50,12\n"
    "C_TITLE=mwt,MWTComponent,#none,1,0,1\nR_TITLE=30,0,50,10\n"
    "BTN_YES=Yes\nBTN_Close=Close\nBTN_CANCEL=Cancel\nBLINK_NOTE=1\n"
    "ASK=none|Really?|none|BTN_YES,BTN_Close\n"
    "WAIT=none|Please wait|none|none,BTN_CANCEL\n"
    "ROW=none|Row|NOTE,TITLE|BTN_YES\n";

class MKeyMsgBoxTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override
    {
        return "C_MSGBOX=com.tarnwell.peloxmc,MKeyMsgBox,keybox,0,0,3\nR_MSGBOX=0,0,200,0\n";
    }
    void writeDialogSkins() override { root.write("app/skins/test/keybox.prop", BOX_SKIN); }
    MKeyMsgBox* showBox(const char16_t* id, const char16_t* text = nullptr)
    {
        const String message(text ? text : u"");
        panel->lock();
        MKeyMsgBox* box = dynamic_cast<MKeyMsgBox*>(key()->showMsgBox(&recorder, String(id), text ? &message : nullptr));
        panel->unlock();
        show();
        opened.push_back(box);
        return box;
    }
    void fireTrigger()
    {
        Mutex& lock = app->getTrigger()->getClientLock();
        lock.lock();
        panel->onTrigger();
        lock.unlock();
    }

    DialogCommand recorder{true};
};

TEST_F(MKeyMsgBoxTest, TheSoftKeysAnswerWithTheMessagesButtonNames)
{
    MKeyMsgBox* box = showBox(u"ASK");
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->instanceof(OID_KEYPAD_MSGBOX));
    EXPECT_TRUE(box->instanceof(OID_KEYPAD_DIALOG));
    EXPECT_EQ(u"Yes", leftText());
    EXPECT_EQ(u"Close", rightText());
    pressKey(VK_LEFT_SOFT);
    pressKey(VK_RIGHT_SOFT);
    // A button that leaves reports 5, whatever the case of its name.
    EXPECT_EQ((std::vector<int>{4, 5}), recorder.codes);
    EXPECT_EQ((std::vector<std::u16string>{u"BTN_YES", u"BTN_Close"}), recorder.texts);
}

TEST_F(MKeyMsgBoxTest, AFirstButtonNoneHidesTheLeftKeyAndIgnoresIt)
{
    MKeyMsgBox* box = showBox(u"WAIT");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(u"(hidden)", leftText());
    EXPECT_EQ(u"Cancel", rightText());
    pressKey(VK_LEFT_SOFT);
    EXPECT_TRUE(recorder.codes.empty());
    pressKey(VK_RIGHT_SOFT);
    EXPECT_EQ(std::vector<int>{5}, recorder.codes);
    EXPECT_EQ(std::vector<std::u16string>{u"BTN_CANCEL"}, recorder.texts);
}

TEST_F(MKeyMsgBoxTest, AGivenTextReplacesTheMessageAndTheChildrenStackBelowIt)
{
    MKeyMsgBox* box = showBox(u"ROW", u"one|two");
    ASSERT_NE(nullptr, box);
    Label* label = box->getMessageLabel();
    ASSERT_NE(nullptr, label);
    ASSERT_EQ(2, label->lineCount()) << "a bar in the given text breaks the line";
    EXPECT_EQ(u"two", std::u16string(label->lineAt(1).c_str()));
    EXPECT_EQ(6, label->home.x);
    EXPECT_EQ(4, label->home.y);
    MWTComponent* note = box->findChild(String(u"NOTE"));
    MWTComponent* title = box->findChild(String(u"TITLE"));
    ASSERT_TRUE(note && title);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(6, note->home.x);
    EXPECT_EQ(label->home.y + label->home.height + 3, note->home.y);
    EXPECT_EQ(30, title->home.x) << "a child aligned by its own x keeps it";
    EXPECT_EQ(note->home.y + 12 + 3, title->home.y);
}

TEST_F(MKeyMsgBoxTest, BlinkingChildrenShowForOneSecondAndHideForAThird)
{
    MKeyMsgBox* box = showBox(u"ROW");
    ASSERT_NE(nullptr, box);
    ASSERT_EQ(1, box->getBlinkChildren().size());
    MWTComponent* note = box->findChild(String(u"NOTE"));
    std::vector<bool> shown;
    for (int i = 0; i < 8; ++i) {
        plat::TestClock::advance(350);
        fireTrigger();
        shown.push_back(note->isVisible());
    }
    EXPECT_EQ((std::vector<bool>{true, true, false, true, true, true, false, true}), shown);
}

} // namespace
