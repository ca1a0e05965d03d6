// The skin-drawn text field driven by keys and the stylus through the root skin panel: typing and its reports,
// selection by focus, keys and dragging, scrolling that keeps the caret in view, the clipboard text, Enter and the
// caret blinking only in the focused field.
#include <gtest/gtest.h>

#include "mawt/FontMetrics.h"
#include "mawt/Rectangle.h"
#include "mwt/TextField.h"
#include "platform/display/InputEvent.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "WidgetSkinTest.h"

namespace {

enum { SHIFT = 1, CTRL = 2 };

class TextFieldTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_TF=mwt,TextField,#none,0,0,1\nR_TF=20,200,60,20\nR_TF_TF_INS=2,3,4,3\n"
                "C_TF2=mwt,TextField,#none,0,0,1\nR_TF2=20,240,60,20\n");
        tf = make<TextField>(u"TF");
        ASSERT_NE(nullptr, tf);
        placeOf(tf, fx, fy);
    }
    void focus(MWTComponent* w)
    {
        panel->lock();
        w->requestFocus();
        panel->unlock();
    }
    // The virtual key of a toolkit key code or of a lower-case letter, digit or "." as a user presses it.
    static int virtualKey(int key)
    {
        switch (key) {
        case 127: return plat::KEY_DELETE;
        case 1000: return plat::KEY_HOME;
        case 1001: return plat::KEY_END;
        case 1006: return plat::KEY_LEFT;
        case 1007: return plat::KEY_RIGHT;
        case 1025: return 45;
        case '.': return 0xBE;
        default: break;
        }
        if (key >= 1008 && key <= 1019)
            return 112 + key - 1008;
        if (key >= 'a' && key <= 'z')
            return key - 'a' + 'A';
        return key;
    }
    // A key pressed and released through the platform's input, as a user's would arrive (modifiers: SHIFT, CTRL).
    void key(int k, int modifiers = 0)
    {
        press(virtualKey(k), ((modifiers & SHIFT) ? plat::InputEvent::SHIFT : 0) |
                                 ((modifiers & CTRL) ? plat::InputEvent::CONTROL : 0));
    }
    void type(const char* keys)
    {
        for (const char* p = keys; *p; ++p)
            key(*p);
    }
    std::u16string text() const { return std::u16string(tf->getText().c_str()); }
    int width(const char16_t* s) { return tf->metrics->stringWidth(String(s)); }
    std::u16string clipboard() { return std::u16string(app->clipboardText(nullptr).c_str()); }

    // Screen pixels of the field in the default selection background (the shared blue made darker).
    int selectionPixels()
    {
        panel->repaint();
        pump();
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        int n = 0;
        for (int y = 0; y < tf->bounds.height; ++y)
            for (int x = 0; x < tf->bounds.width; ++x)
                n += pixel(r.left + fx + x, r.top + fy + y) == (plat::ColorRef)(178 << 16);
        return n;
    }


    TextField* tf = nullptr;
    int fx = 0, fy = 0;
};

TEST_F(TextFieldTest, TypingMovesTheCaretAndReportsTheWholeText)
{
    EXPECT_TRUE(tf->isFocusable());
    EXPECT_EQ(2, tf->insets->x);
    EXPECT_EQ(60 - 2 - 4, tf->visibleWidth);
    tapAt(fx + 10, fy + 10);
    EXPECT_EQ(tf, panel->focusOwner);
    type("abc");
    EXPECT_EQ(u"abc", text());
    EXPECT_EQ(3, tf->caret);
    EXPECT_EQ(3, tf->anchor);
    std::vector<WidgetBox::Report> typed = box->reportsOf(Event::KEY_PRESSED);
    ASSERT_EQ(3u, typed.size());
    EXPECT_EQ(u"a", typed[0].text);
    EXPECT_EQ(u"ab", typed[1].text);
    EXPECT_EQ(u"abc", typed[2].text);
    EXPECT_EQ(tf, typed[2].source);
    EXPECT_EQ(3u, box->reportsOf(Event::KEY_RELEASED).size());
    EXPECT_EQ(width(u"abc"), tf->caretX);
}

TEST_F(TextFieldTest, CharactersComeFromTheCharacterMessageAndKeysOnlyEdit)
{
    focus(tf);
    type("hi.");
    EXPECT_EQ(u"hi.", text());
    key('h', SHIFT);
    EXPECT_EQ(u"hi.H", text());
    // Control with a letter is no character: Ctrl+S leaves the text, and goes on to the box as a key.
    box->reports.clear();
    box->seen.clear();
    key('s', CTRL);
    EXPECT_EQ(u"hi.H", text());
    std::vector<TestLabel::Seen> keys = box->seenOf(Event::KEY_PRESSED);
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ('S', keys[0].key);
    std::vector<WidgetBox::Report> pressed;
    // A plain letter's key press is taken by the field; only its character reports the edit, with the text.
    box->reports.clear();
    key('x');
    pressed = box->reportsOf(Event::KEY_PRESSED);
    ASSERT_EQ(1u, pressed.size());
    EXPECT_EQ(u"hi.Hx", pressed[0].text);
    EXPECT_EQ(tf, pressed[0].source);
}

// The left and right shift, control and menu keys type nothing: their presses go on to the field's owner, as a
// keypad's soft keys (the menu keys) must, and the text stays.
TEST_F(TextFieldTest, SideKeysTypeNothingAndGoOnToTheOwner)
{
    focus(tf);
    type("ab");
    for (int vk = 160; vk <= 165; ++vk) {
        box->seen.clear();
        key(vk);
        std::vector<TestLabel::Seen> keys = box->seenOf(Event::KEY_PRESSED);
        ASSERT_EQ(1u, keys.size()) << "key " << vk;
        EXPECT_EQ(vk, keys[0].key);
    }
    EXPECT_EQ(u"ab", text());
}

TEST_F(TextFieldTest, TheMinusKeysTypeTheirCharacterOnce)
{
    focus(tf);
    key(1001);
    box->reports.clear();
    press(0xBD);
    press(0x6D);
    press(0xBD, plat::InputEvent::SHIFT);
    press(0x6B);
    EXPECT_EQ(u"--_+", text());
    EXPECT_EQ(4u, box->reportsOf(Event::KEY_PRESSED).size()) << "one report per character, none for the key";
}

TEST_F(TextFieldTest, GainingTheFocusSelectsAllAndTheFirstCharacterReplacesIt)
{
    tf->setText(String(u"hello"));
    focus(tf);
    EXPECT_EQ(0, tf->anchor);
    EXPECT_EQ(5, tf->caret);
    EXPECT_EQ(width(u"hello"), tf->selectionWidth);
    EXPECT_GT(selectionPixels(), 0);
    type("x");
    EXPECT_EQ(0, selectionPixels());
    EXPECT_EQ(u"x", text());
    EXPECT_EQ(1, tf->caret);
    // Losing the focus puts the caret at the end with nothing selected.
    focus(make<TextField>(u"TF2"));
    EXPECT_EQ(0, tf->selectionLength);
    EXPECT_EQ(1, tf->caret);
}

TEST_F(TextFieldTest, EditingKeysMoveTheCaretAndChangeTheText)
{
    tf->setText(String(u"abcd"));
    focus(tf);
    struct Row {
        const char* what;
        int key;
        int modifiers;
        const char16_t* text;
        int caret;
        int anchor;
    };
    // Each row starts from the state the previous one left.
    const Row rows[] = {
        {"end (collapses the focus selection)", 1001, 0, u"abcd", 4, 4},
        {"left", 1006, 0, u"abcd", 3, 3},
        {"shift+left extends", 1006, SHIFT, u"abcd", 2, 3},
        {"shift+left again", 1006, SHIFT, u"abcd", 1, 3},
        {"right alone collapses", 1007, 0, u"abcd", 2, 2},
        {"shift+right extends", 1007, SHIFT, u"abcd", 3, 2},
        {"backspace deletes the selection", 8, 0, u"abd", 2, 2},
        {"backspace deletes before the caret", 8, 0, u"ad", 1, 1},
        {"delete deletes at the caret", 127, 0, u"a", 1, 1},
        {"delete at the end does nothing", 127, 0, u"a", 1, 1},
        {"home", 1000, 0, u"a", 0, 0},
        {"backspace at the start does nothing", 8, 0, u"a", 0, 0},
        {"a character is inserted at the caret", 'z', 0, u"za", 1, 1},
        {"right within the text", 1007, 0, u"za", 2, 2},
        {"right at the end stays", 1007, 0, u"za", 2, 2},
        {"ctrl+a selects all", 'A', CTRL, u"za", 2, 0},
        {"a function key is not a character", 1010, 0, u"za", 2, 0},
    };
    for (const Row& row : rows) {
        key(row.key, row.modifiers);
        EXPECT_EQ(std::u16string(row.text), text()) << row.what;
        EXPECT_EQ(row.caret, tf->caret) << row.what;
        EXPECT_EQ(row.anchor, tf->anchor) << row.what;
    }
}

// Shift held with backspace still deletes the character before the caret; the text changed under the selection's
// other end, so nothing stays selected, at the end of the text as anywhere else.
TEST_F(TextFieldTest, ShiftAndBackspaceDeleteBeforeTheCaretAndSelectNothing)
{
    tf->setText(String(u"abcd"));
    focus(tf);
    struct Row {
        const char* what;
        int key;
        int modifiers;
        const char16_t* text;
        int caret;
    };
    // Each row starts from the state the previous one left.
    const Row rows[] = {
        {"end (collapses the focus selection)", 1001, 0, u"abcd", 4},
        {"shift+backspace at the end", 8, SHIFT, u"abc", 3},
        {"shift+backspace again", 8, SHIFT, u"ab", 2},
        {"left", 1006, 0, u"ab", 1},
        {"shift+backspace inside the text", 8, SHIFT, u"b", 0},
        {"a character goes in at the caret", 'x', 0, u"xb", 1},
    };
    for (const Row& row : rows) {
        key(row.key, row.modifiers);
        EXPECT_EQ(std::u16string(row.text), text()) << row.what;
        EXPECT_EQ(row.caret, tf->caret) << row.what;
        EXPECT_EQ(row.caret, tf->anchor) << row.what;
        EXPECT_EQ(0, tf->selectionLength) << row.what;
    }
}

TEST_F(TextFieldTest, ACharacterOutsideTheBasicPlaneIsMovedOverAndDeletedWhole)
{
    // "a", U+1F600 as its two code units, "b".
    const char16_t* const pair = u"a\U0001F600b";
    focus(tf);
    struct Row {
        const char* what;
        const char16_t* start;  // the text set before the key, when any
        int key;
        const char16_t* text;
        int caret;
    };
    // Each row starts from the state the previous one left.
    const Row rows[] = {
        {"end", pair, 1001, pair, 4},
        {"left over b", nullptr, 1006, pair, 3},
        {"left over the pair", nullptr, 1006, pair, 1},
        {"right over the pair", nullptr, 1007, pair, 3},
        {"backspace removes the pair", nullptr, 8, u"ab", 1},
        {"home", pair, 1000, pair, 0},
        {"right over a", nullptr, 1007, pair, 1},
        {"delete removes the pair", nullptr, 127, u"ab", 1},
    };
    for (const Row& row : rows) {
        if (row.start) {
            panel->lock();
            tf->setText(String(row.start));
            panel->unlock();
        }
        key(row.key);
        EXPECT_EQ(std::u16string(row.text), text()) << row.what;
        EXPECT_EQ(row.caret, tf->caret) << row.what;
        EXPECT_EQ(row.caret, tf->anchor) << row.what;
    }
}

TEST_F(TextFieldTest, TheStylusNeverPlacesTheCaretInsideASurrogatePair)
{
    tf->setText(String(u"a\U0001F600b"));
    plat::GdiRect r;
    plat::getWindowRect(panel->getWindowHandle(), r);
    const int left = fx + tf->insets->x;
    int last = 0;
    for (int x = left; x <= left + width(u"a\U0001F600b") + 1; ++x) {
        for (auto type : {plat::InputEvent::STYLUS_DOWN, plat::InputEvent::STYLUS_UP}) {
            plat::injectStylus(type, r.left + x, r.top + fy + 10);
            pump();
        }
        EXPECT_NE(2, tf->caret) << "at " << x - left;
        EXPECT_GE(tf->caret, last) << "at " << x - left;
        last = tf->caret;
    }
    EXPECT_EQ(4, last);
}

TEST_F(TextFieldTest, ALongTextScrollsSoThatTheCaretStaysOnePixelInside)
{
    tapAt(fx + 10, fy + 10);
    type("mmmmmmmmmmmmmmmmmmmm");
    ASSERT_GT(tf->caretX, tf->visibleWidth);
    EXPECT_EQ(tf->visibleWidth - 1, tf->caretX + tf->scroll);
    key(1000);
    EXPECT_EQ(0, tf->caretX);
    EXPECT_EQ(1, tf->scroll);
}

TEST_F(TextFieldTest, TheClipboardTextIsCutCopiedAndPasted)
{
    tf->setText(String(u"hello"));
    focus(tf);
    key(1001);
    // Copy of an empty selection empties the clipboard text; pasting that changes nothing.
    String old(u"old");
    app->clipboardText(&old);
    key('C', CTRL);
    EXPECT_EQ(u"", clipboard());
    box->reports.clear();
    key('V', CTRL);
    EXPECT_EQ(u"hello", text());
    // Select "llo" with Shift+Left three times, cut it, paste it twice.
    for (int i = 0; i < 3; ++i)
        key(1006, SHIFT);
    key('X', CTRL);
    EXPECT_EQ(u"he", text());
    EXPECT_EQ(u"llo", clipboard());
    key('V', CTRL);
    key(1025, SHIFT);
    EXPECT_EQ(u"hellollo", text());
    EXPECT_EQ(8, tf->caret);
    // Copy with Ctrl+Insert reports nothing to the parent.
    key('A', CTRL);
    box->reports.clear();
    press(45, plat::InputEvent::CONTROL);
    EXPECT_EQ(u"hellollo", clipboard());
    EXPECT_TRUE(box->reportsOf(Event::KEY_PRESSED).empty());
    // Shift+Delete cuts.
    key(127, SHIFT);
    EXPECT_EQ(u"", text());
}

TEST_F(TextFieldTest, EnterReportsTheTextAndChangesNothing)
{
    tf->setText(String(u"go"));
    focus(tf);
    box->reports.clear();
    press(plat::KEY_RETURN);
    std::vector<WidgetBox::Report> actions = box->reportsOf(Event::ACTION);
    ASSERT_EQ(1u, actions.size());
    EXPECT_EQ(u"go", actions[0].text);
    EXPECT_EQ(tf, actions[0].source);
    EXPECT_TRUE(box->reportsOf(Event::KEY_PRESSED).empty());
    EXPECT_EQ(u"go", text());
    EXPECT_EQ(0, tf->anchor);
}

TEST_F(TextFieldTest, TheStylusPlacesTheCaretAndDraggingSelects)
{
    tf->setText(String(u"abcdef"));
    const int left = fx + tf->insets->x;
    // Just right of the middle of "b" (the second character) the caret goes after it.
    const int afterB = left + width(u"a") + width(u"b") / 2 + 1;
    send(501, afterB, fy + 10);
    EXPECT_EQ(1, tf->captureState);
    EXPECT_EQ(2, tf->caret);
    EXPECT_EQ(2, tf->anchor);
    send(506, left + width(u"abcd") + 1, fy + 10);
    EXPECT_EQ(4, tf->caret);
    EXPECT_EQ(2, tf->anchor);
    EXPECT_EQ(width(u"cd"), tf->selectionWidth);
    // Dragging into the left margin steps the caret back one at a time.
    send(506, fx + 1, fy + 10);
    send(506, fx + 1, fy + 10);
    EXPECT_EQ(2, tf->caret);
    send(502, fx + 1, fy + 10);
    EXPECT_EQ(0, tf->captureState);
}

// Hidden or disabled while pressed, the field hears no release: the dispatch hands such a widget no pointer events.
TEST_F(TextFieldTest, AFieldHiddenOrDisabledWhilePressedLetsThePointerGoOnceBack)
{
    TextField* other = make<TextField>(u"TF2");
    int ox = 0, oy = 0;
    placeOf(other, ox, oy);
    tf->setText(String(u"abcdef"));
    for (bool disabling : {false, true}) {
        SCOPED_TRACE(disabling ? "disabled" : "hidden");
        auto outOfReach = [&](bool out) {
            if (!disabling) {
                setShown(tf, !out);
                return;
            }
            panel->lock();
            tf->setDisabled(out);
            panel->unlock();
        };
        stylus(plat::InputEvent::STYLUS_DOWN, fx + 10, fy + 10);
        ASSERT_EQ(1, tf->captureState);
        outOfReach(true);
        stylus(plat::InputEvent::STYLUS_UP, fx + 10, fy + 10);
        plat::TestClock::advance(50);
        fireTrigger();
        outOfReach(false);
        plat::TestClock::advance(50);
        fireTrigger();
        EXPECT_EQ(0, tf->captureState);
        // The pointer passes over the field, then presses the other field: the press and the focus are the other's.
        stylus(plat::InputEvent::STYLUS_MOVE, fx + 30, fy + 10);
        stylus(plat::InputEvent::STYLUS_DOWN, ox + 10, oy + 10);
        stylus(plat::InputEvent::STYLUS_UP, ox + 10, oy + 10);
        EXPECT_EQ(other, panel->focusOwner);
    }
}

TEST_F(TextFieldTest, TheCaretBlinksEvery500MsOnlyInTheFocusedField)
{
    TextField* other = make<TextField>(u"TF2");
    focus(tf);
    fireTrigger();
    ASSERT_TRUE(tf->caretVisible);
    std::vector<bool> phases;
    for (int i = 0; i < 6; ++i) {
        plat::TestClock::advance(251);
        fireTrigger();
        phases.push_back(tf->caretVisible);
    }
    EXPECT_EQ((std::vector<bool>{true, false, false, true, true, false}), phases);
    EXPECT_TRUE(other->caretVisible);
}

TEST_F(TextFieldTest, ADisabledFieldTakesNoKeys)
{
    tf->setText(String(u"on"));
    focus(tf);
    key(1001);
    tf->setDisabled(true);
    key('x');
    EXPECT_EQ(u"on", text());
}

} // namespace
