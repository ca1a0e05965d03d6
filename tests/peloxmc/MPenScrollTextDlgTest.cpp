// The pen scrolling text dialog over the pen panel, headless, made and filled as a caller does (no skin entry makes
// it): the text cut into lines of "MAXLINESIZE" (25 without one), scrolled by the arrow keys and by the stylus on the
// scroll bar, OK by a key the pane leaves or a button, and the text on the screen.
#include "peloxmc/MPenScrollTextDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mawt/Event.h"
#include "mwt/Label.h"
#include "mwt/ScrollPane.h"
#include "ScrollPaneLines.h"
#include "mwt/Scrollbar.h"
#include "peloxmc/PenDialogFixture.h"
#include "peloxmc/UICommand.h"

namespace {

constexpr uint32_t YELLOW = 0xFFFF00;

class RecordingCommand : public UICommand {
public:
    explicit RecordingCommand(CommandPanel* panel) : UICommand(panel) {}
    int handleEvent(int code, MWORD, MWTComponent*) override
    {
        codes.push_back(code);
        return 1;
    }
    std::vector<int> codes;
};

// Yellow, a pane of five lines' height with its bar at the right over the top, OK below it; maxLine: the skin's "MAXLINESIZE" line, or none.
std::string scrollSkin(const std::string& maxLine)
{
    return "IMAGE=gallery\nR_BGCOL=0,255,255,0\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_TILE0=32,0,8,8\n"
           "C_SCROLLPANE=mwt,ScrollPane,#none,0,0,1\nR_SCROLLPANE=4,4,172,80\nSCROLLPANE_ARGS=none,VBAR,n,LABEL\n"
           "C_VBAR=mwt,Scrollbar,#none,0,0,2\nR_VBAR=8,0,8,0\nR_VBAR_TILE0=16,0,8,8\n"
           "VBAR_ARGS=none,none,THUMB,8,V\nR_THUMB_TILE0=24,0,8,8\n"
           "C_LABEL=mwt,Label,#none,0,0,1\nR_LABEL=0,0,-1,-1\n"
           "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=10,110,60,20\nR_BTN_OK_TILE0=0,0,8,8\n"
           "PRESHOW=SCROLLPANE,BTN_OK\n" +
           maxLine;
}

// Forty-one characters of words, then a second paragraph.
const char16_t* const TEXT = u"Tap the map to centre it, drag to move it\nZoom with the slider";

class MPenScrollTextDlgTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        root.write("app/skins/test/scrolltext.prop", scrollSkin(""));
        root.write("app/skins/test/narrowtext.prop", scrollSkin("MAXLINESIZE=12\n"));
        openPanel();
        command = new RecordingCommand(pen());
    }
    void TearDown() override
    {
        if (dialog) {
            panel->lock();
            pen()->deleteChild(dialog);
            panel->unlock();
        }
        PenDialogFixture::TearDown();
        delete command;
    }
    // Made with its skin at 10, 10 over the map, above the map's widgets, and handed its text, as a caller does.
    MPenScrollTextDlg* open(const char16_t* skinName, const String& text)
    {
        panel->lock();
        dialog = new MPenScrollTextDlg;
        pen()->createdChildren.addElement(dialog);
        String skin(skinName);
        dialog->setLayer(3);
        Rectangle place(10, 10, 180, 140);
        dialog->home.setRect(&place);
        dialog->initSkin(pen(), &skin);
        pen()->addChild(dialog, -1);
        dialog->ui = command;
        dialog->setVisible(true);
        dialog->onShow();
        String copy(text);
        dialog->handleSkinEvent(MPenScrollTextDlg::EVENT_SET_TEXT, dialog, 0, 0, true, &copy, nullptr);
        panel->unlock();
        show();
        return dialog;
    }
    Label* content() { return scrollpanetest::content(dialog->getScrollPane()); }
    std::vector<std::u16string> lines() { return scrollpanetest::lines(dialog->getScrollPane()); }
    int scrolled() { return -content()->bounds.y; }

    RecordingCommand* command = nullptr;
    MPenScrollTextDlg* dialog = nullptr;
};

TEST_F(MPenScrollTextDlgTest, TheTextIsCutAtTheSkinsLineLengthElseAtTwentyFive)
{
    struct Row {
        const char* name;
        const char16_t* skin;
        int maxLine;
        std::vector<std::u16string> lines;
    };
    const Row rows[] = {
        // A comma begins the word after it.
        {"default", u"scrolltext", 25, {u"Tap the map to centre", u"it, drag to move it", u"Zoom with the slider"}},
        {"skin", u"narrowtext", 12,
         {u"Tap the map", u"to centre", u"it, drag to", u"move it", u"Zoom with", u"the slider"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.skin, String(TEXT));
        EXPECT_EQ(row.maxLine, dialog->getMaxLineSize());
        EXPECT_EQ(row.lines, lines());
        for (const std::u16string& line : lines())
            EXPECT_LE(static_cast<int>(line.size()), row.maxLine) << std::string(line.begin(), line.end());
        panel->lock();
        pen()->deleteChild(dialog);
        panel->unlock();
        dialog = nullptr;
    }
}

TEST_F(MPenScrollTextDlgTest, AnEmptyTextLeavesThePaneEmpty)
{
    open(u"scrolltext", String());
    EXPECT_TRUE(lines().empty() || lines() == std::vector<std::u16string>{u""});
}

// The pane has the focus: the arrow keys scroll the text and leave the dialog open; the stylus on the scroll bar
// scrolls it too. Enter, which the pane leaves, and the OK button each answer 4.
TEST_F(MPenScrollTextDlgTest, KeysAndTheStylusScrollEnterAndTheButtonAnswerOk)
{
    open(u"narrowtext", String(TEXT));
    ASSERT_EQ(dialog->getScrollPane(), panel->focusOwner);
    ScrollPane* pane = dynamic_cast<ScrollPane*>(dialog->getScrollPane());
    ASSERT_NE(nullptr, pane->verticalBar);
    ASSERT_TRUE(pane->verticalBar->isVisible()) << "six lines are more than the pane shows";
    EXPECT_EQ(0, scrolled());
    pressKey(plat::KEY_DOWN);
    EXPECT_GT(scrolled(), 0);
    pressKey(plat::KEY_UP);
    EXPECT_EQ(0, scrolled());
    EXPECT_TRUE(command->codes.empty()) << "scrolling answers nothing";

    // A tap low on the bar's track pages down.
    Scrollbar* bar = pane->verticalBar;
    tap(bar, bar->bounds.width / 2, bar->bounds.height - 4);
    EXPECT_GT(scrolled(), 0);
    EXPECT_TRUE(command->codes.empty());

    pressKey(plat::KEY_RETURN);
    EXPECT_EQ(std::vector<int>{UICommand::EVENT_POSITIVE}, command->codes);
    tapMiddle(dialog->findChild(String(u"BTN_OK")));
    EXPECT_EQ((std::vector<int>{UICommand::EVENT_POSITIVE, UICommand::EVENT_POSITIVE}), command->codes);
}

// On the screen: the three lines in the pane, the dialog's surface below them.
TEST_F(MPenScrollTextDlgTest, TheLinesShowInThePane)
{
    open(u"scrolltext", String(TEXT));
    show();
    auto dark = [this](int left, int top, int width, int height) {
        int n = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const uint32_t c = colourAt(x, y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    };
    const int lineHeight = content()->bounds.height / 3;
    // The pane lies at (4, 4) of the dialog at (10, 10).
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(dark(14, 14 + line * lineHeight, 150, lineHeight), 20) << "line " << line;
    EXPECT_EQ(YELLOW, colourAt(14 + 160, 14 + 3 * lineHeight + 4)) << "the surface below the text";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_SCROLLTEXT_PNG", root.file("scrolltext.png")));
}

} // namespace
