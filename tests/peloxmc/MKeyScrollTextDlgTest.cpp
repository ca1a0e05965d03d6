// test-labels: threads
// The keypad's scrolling text dialog headless in the keypad panel, made and filled as a caller does (no factory entry
// makes it): the text cut into lines of "MAXLINESIZE" (25 without one), the pane's focus and the arrow keys
// scrolling it, the left soft key "OK" dismissing it with code 3, and the text on the screen.
#include "peloxmc/MKeyScrollTextDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/Label.h"
#include "mwt/ScrollPane.h"
#include "ScrollPaneLines.h"
#include "peloxmc/UISettings.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// White, a pane of four lines' height with its bar at the right; maxLine: the skin's "MAXLINESIZE" line, or none.
std::string scrollSkin(const std::string& maxLine)
{
    return "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
           "C_SCROLLPANE=mwt,ScrollPane,#none,0,0,1\nR_SCROLLPANE=4,4,172,64\nSCROLLPANE_ARGS=none,VBAR,n,LABEL\n"
           "C_VBAR=mwt,Scrollbar,#none,0,0,2\nR_VBAR=8,0,8,0\nVBAR_ARGS=none,none,THUMB,8,V\n"
           "C_LABEL=mwt,Label,#none,0,0,1\nR_LABEL=0,0,-1,-1\nPRESHOW=SCROLLPANE\n" +
           maxLine;
}

const char16_t* const TEXT = u"Tap the map to centre it, drag to move it\nZoom with the slider";

class MKeyScrollTextDlgTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override { return "MB_OK=OK\n"; }
    void writeDialogSkins() override
    {
        root.write("app/skins/test/keyscroll.prop", scrollSkin(""));
        root.write("app/skins/test/keynarrow.prop", scrollSkin("MAXLINESIZE=12\n"));
    }
    void TearDown() override
    {
        if (dialog) {
            panel->lock();
            key()->deleteChild(dialog);
            panel->unlock();
        }
        KeyDialogFixture::TearDown();
    }
    // Made with its skin at the panel's top left, above the map's widgets, and handed its text, as a caller does.
    MKeyScrollTextDlg* open(const char16_t* skinName, const String& text)
    {
        panel->lock();
        dialog = new MKeyScrollTextDlg;
        key()->createdChildren.addElement(dialog);
        dialog->setLayer(3);
        Rectangle place(0, 0, 180, 110);
        dialog->home.setRect(&place);
        String skin(skinName);
        dialog->initSkin(key(), &skin);
        key()->addChild(dialog, -1);
        dialog->ui = &recorder;
        dialog->setVisible(true);
        dialog->onShow();
        String copy(text);
        dialog->handleSkinEvent(MKeyScrollTextDlg::EVENT_SET_TEXT, dialog, 0, 0, true, &copy, nullptr);
        panel->unlock();
        show();
        return dialog;
    }
    Label* content() { return scrollpanetest::content(dialog->getScrollPane()); }
    std::vector<std::u16string> lines() { return scrollpanetest::lines(dialog->getScrollPane()); }

    DialogCommand recorder;
    MKeyScrollTextDlg* dialog = nullptr;
};

TEST_F(MKeyScrollTextDlgTest, TheTextIsCutAtTheSkinsLineLengthElseAtTwentyFive)
{
    struct Row {
        const char* name;
        const char16_t* skin;
        int maxLine;
        std::vector<std::u16string> lines;
    };
    const Row rows[] = {
        {"default", u"keyscroll", 25, {u"Tap the map to centre", u"it, drag to move it", u"Zoom with the slider"}},
        {"skin", u"keynarrow", 12,
         {u"Tap the map", u"to centre", u"it, drag to", u"move it", u"Zoom with", u"the slider"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.skin, String(TEXT));
        EXPECT_TRUE(dialog->instanceof(OID_KEYPAD_DIALOG));
        EXPECT_EQ(row.maxLine, dialog->getMaxLineSize());
        EXPECT_EQ(row.lines, lines());
        panel->lock();
        key()->deleteChild(dialog);
        panel->unlock();
        dialog = nullptr;
    }
}

// The pane has the focus and the arrow keys scroll it; the soft keys read "OK" and nothing, and OK dismisses the
// dialog with code 3 while the right soft key does nothing.
TEST_F(MKeyScrollTextDlgTest, TheArrowsScrollAndTheLeftSoftKeyDismisses)
{
    open(u"keynarrow", String(TEXT));
    EXPECT_EQ(dialog->getScrollPane(), panel->focusOwner);
    EXPECT_EQ(u"OK", leftText());
    EXPECT_EQ(u"(hidden)", rightText());
    pressKey(plat::KEY_DOWN);
    EXPECT_LT(content()->bounds.y, 4) << "scrolled down";
    pressKey(VK_RIGHT_SOFT);
    EXPECT_TRUE(recorder.codes.empty());
    pressKey(VK_LEFT_SOFT);
    EXPECT_EQ(std::vector<int>{MKeyScrollTextDlg::EVENT_DISMISS}, recorder.codes);
}

// On the screen: the three lines in the pane, white below them.
TEST_F(MKeyScrollTextDlgTest, TheLinesShowInThePane)
{
    open(u"keyscroll", String(TEXT));
    show();
    const int lineHeight = content()->bounds.height / 3;
    for (int line = 0; line < 3; ++line) {
        int dark = 0;
        for (int y = 4 + line * lineHeight; y < 4 + (line + 1) * lineHeight; ++y)
            for (int x = 4; x < 154; ++x) {
                const uint32_t c = colourAt(dialog->bounds.x + x, dialog->bounds.y + y);
                dark += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        EXPECT_GT(dark, 20) << "line " << line;
    }
    EXPECT_EQ(0xFFFFFFu, colourAt(dialog->bounds.x + 160, dialog->bounds.y + 4 + 3 * lineHeight + 4)) << "below the text";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_KEYSCROLLTEXT_PNG", root.file("keyscrolltext.png")));
}

} // namespace
