// test-labels: threads
// Native controls in a frame: the text field edited by keys and stylus with selection and scrolling, its text from
// other threads, read-only and password styles, the soft input panel, the Escape fix; button clicks as actions;
// the list's selection and notifications; the label; control colours from the components.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mawt/ComponentPeer.h"
#include "mawt/NativeButton.h"
#include "mawt/NativeLabel.h"
#include "mawt/NativeList.h"
#include "mawt/NativeTextField.h"
#include "mawt/Panel.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "platform/gdi/GdiFont.h"
#include "platform/ui/Messages.h"
#include "support/ToolkitRuntime.h"
#include "support/Within.h"

namespace {

using plat::InputEvent;

// Drives native controls in a 480 by 640 frame and compares what the components report with what
// their windows hold. A test places its controls, calls showFrame to create the windows and empty
// the event log, then injects input or calls the components and checks the outcome. Calls on the
// test's own thread, which is the UI thread, show in the window at once, while a worker's changes
// are posted and show only after pump. The frame sits at the screen's origin, so a control's
// bounds serve directly as tap and pixel coordinates.
class NativeControlsTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        Rectangle bounds(0, 0, 480, 640);
        frame = new Recorder<Frame>(log, String(u"Ostrel"), 0, &bounds);
    }
    void TearDown() override
    {
        // The frame is disposed while its children still exist, the children go before the frame
        // that refers to them, and the runtime they were created under is torn down last.
        frame->dispose();
        for (Component* c : owned)
            delete c;
        delete frame;
        ToolkitRuntimeTest::TearDown();
    }
    // Puts the control into the frame and hands it to the fixture, which deletes it in TearDown,
    // so a test must not delete a placed control itself. Placing before showFrame lets settings
    // made on the component beforehand go into the new window.
    template <class T>
    T* place(T* c, int x, int y, int w, int h)
    {
        c->setBounds(x, y, w, h);
        frame->add(c);
        owned.push_back(c);
        return c;
    }
    // Clears the log after the pump, so that the events of showing the frame are not counted among
    // those a test provokes.
    void showFrame()
    {
        frame->show();
        pump();
        log.clear();
    }
    // Asks the control itself rather than the component, whose own record can differ. The reply
    // packs the start into the low word and the end into the high word, so each position must fit
    // into 16 bits.
    static std::pair<int, int> selection(Component* c)
    {
        MWORD sel = plat::sendMessage(c->getWindowHandle(), plat::EDIT_GETSEL, 0, 0);
        return {(int)plat::loWord(sel), (int)plat::hiWord(sel)};
    }
    // Presses keys, not characters: a lower-case letter becomes its upper-case key code, so 'c'
    // gives 2 + 65 = 67. Other characters pass unchanged, and as Shift is not held the letters
    // arrive in lower case.
    void type(const char* text)
    {
        for (const char* p = text; *p; p++)
            press(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
    }

    std::vector<SeenEvent> log;
    Recorder<Frame>* frame;
    std::vector<Component*> owned;
};

TEST_F(NativeControlsTest, TheTextFieldEditsByKeys)
{
    auto* field = place(new NativeTextField(String(u"ab"), 10), 10, 10, 200, 30);
    showFrame();
    field->requestFocus();
    // A newly focused field has its caret at the start, so without End the typed letters would
    // give "cdab".
    press(plat::KEY_END);
    type("cd");
    EXPECT_EQ(std::u16string(u"abcd"), std::u16string(field->getText().c_str()));
    // Backspace leaves "abc", and Home with two shifted steps to the right selects 0 to 2. Delete
    // then leaves "c" with the caret before it, which is why the next text goes in front.
    press(plat::KEY_BACK);
    press(plat::KEY_HOME);
    press(plat::KEY_RIGHT, InputEvent::SHIFT);
    press(plat::KEY_RIGHT, InputEvent::SHIFT);
    EXPECT_EQ(0, field->getSelectionStart());
    EXPECT_EQ(2, field->getSelectionEnd());
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(field->getSelectedText().c_str()));
    press(plat::KEY_DELETE);
    EXPECT_EQ(std::u16string(u"c"), std::u16string(field->getText().c_str()));
    type(" x");
    EXPECT_EQ(std::u16string(u" xc"), std::u16string(field->getText().c_str()));
}

TEST_F(NativeControlsTest, TheTextFieldSelectsByStylusAndScrollsToTheCaret)
{
    auto* field = place(new NativeTextField(String(u""), 10), 10, 10, 100, 30);
    showFrame();
    tap(20, 25);
    EXPECT_EQ(field, toolkit->focused);
    // Thirty letters do not fit into the 100 pixel wide field, which forces it to scroll.
    for (int i = 0; i < 30; i++)
        press('M');
    // The positions checked below rest on this length, so the test stops here if a key was lost.
    ASSERT_EQ(30, field->getText().length());
    // The caret at the end stays in view: the text scrolled left, so the right edge stands for the end.
    tap(105, 25);
    EXPECT_EQ(std::make_pair(30, 30), selection(field));
    press(plat::KEY_HOME);
    // Back at the start the text is not scrolled: the left edge stands for the start.
    tap(12, 25);
    EXPECT_EQ(std::make_pair(0, 0), selection(field));
    // A drag selects from the press to the release.
    plat::TestClock::advance(1000);
    // The clock was moved on by a second because this press is where the last tap was and could
    // otherwise count as the second half of a double click.
    plat::injectStylus(InputEvent::STYLUS_DOWN, 12, 25);
    plat::injectStylus(InputEvent::STYLUS_MOVE, 60, 25);
    plat::injectStylus(InputEvent::STYLUS_UP, 60, 25);
    pump();
    std::pair<int, int> dragged = selection(field);
    EXPECT_EQ(0, dragged.first);
    // The end depends on the glyph widths, so it is only bounded: 48 pixels of drag must cover
    // three to seven letters.
    EXPECT_GT(dragged.second, 2);
    EXPECT_LT(dragged.second, 8);
    // A double click takes the word.
    field->setText(String(u"one two three"));
    // 50 pixels from the field's left edge lies within the second word, and 100 ms between the
    // taps is short enough for a double click.
    tap(60, 25);
    plat::TestClock::advance(100);
    tap(60, 25);
    EXPECT_EQ(std::u16string(u"two"), std::u16string(field->getSelectedText().c_str()));
}

TEST_F(NativeControlsTest, SetTextFromAWorkerReturnsAtOnceAndShowsAfterTheUIThreadHandledIt)
{
    auto* field = place(new NativeTextField(String(u"old"), 10), 10, 10, 200, 30);
    showFrame();
    // The UI thread is blocked in join here, so a setText that waited for it would never return.
    std::thread([field] { field->setText(String(u"new")); }).join();
    MCHAR text[8];
    plat::getWindowText(field->getWindowHandle(), text, 8);
    // The posted change is still in the queue, so the window shows the old text until the pump
    // below.
    EXPECT_EQ(std::u16string(u"old"), std::u16string(text));
    pump();
    plat::getWindowText(field->getWindowHandle(), text, 8);
    EXPECT_EQ(std::u16string(u"new"), std::u16string(text));
}

// A worker may hold a lock that the UI thread waits for: what it changes on a control goes by post, and the
// worker never waits for the UI thread.
TEST_F(NativeControlsTest, ChangesFromAWorkerNeverWaitForTheUIThread)
{
    auto* field = place(new NativeTextField(String(u"abc"), 10), 10, 10, 200, 30);
    auto* list = place(new NativeList(4, false), 10, 200, 200, 100);
    auto* label = place(new NativeLabel(String(u"old"), 0), 10, 400, 200, 30);
    auto* button = place(new NativeButton(String(u"old")), 10, 450, 200, 30);
    showFrame();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        label->setText(String(u"label"));
        button->setLabel(String(u"button"));
        button->disable();
        field->requestFocus();
        field->setFont(Font(u"sans", 1, 20, 0, false));
        field->select(1, 2);
        field->setEditable(false);
        field->setEchoChar(u'*');
        list->add(String(u"late"));
        list->select(0);
        // Nothing has been pumped yet, so the list's window has neither the row nor the selection.
        // The answer has to come from what the component recorded.
        EXPECT_EQ(0, list->getSelectedIndex());
        // Set last, so it tells that every call above has returned.
        done = true;
    });
    // The UI thread does not run its loop meanwhile.
    EXPECT_TRUE(within5s([&] { return done.load(); }));
    // Pumping before the join matters when the wait ran out: a worker stuck on the UI thread can
    // then go on, and the join returns instead of hanging the test.
    pump();
    worker.join();
    // Handles what the worker may have posted after the first pump.
    pump();
    plat::WindowHandle w = field->getWindowHandle();
    EXPECT_EQ((MUWORD)field->getFont()->getHandle(), plat::getWindowFont(w));
    // The selection must survive the style and echo character changes that were posted after it.
    EXPECT_EQ(std::make_pair(1, 2), selection(field));
    EXPECT_NE(0u, plat::getWindowStyle(w) & plat::EDIT_READONLY);
    EXPECT_EQ(u'*', (MCHAR)plat::sendMessage(w, plat::EDIT_GETPASSWORDCHAR, 0, 0));
    plat::WindowHandle l = list->getWindowHandle();
    // The row is read next, so it has to exist.
    ASSERT_EQ(1, (int)plat::sendMessage(l, plat::LIST_GETCOUNT, 0, 0));
    MCHAR row[8];
    plat::sendMessage(l, plat::LIST_GETTEXT, 0, (MWORD)row);
    EXPECT_EQ(std::u16string(u"late"), std::u16string(row));
    EXPECT_EQ(0, list->getSelectedIndex());
    MCHAR text[8];
    plat::getWindowText(label->getWindowHandle(), text, 8);
    EXPECT_EQ(std::u16string(u"label"), std::u16string(text));
    plat::getWindowText(button->getWindowHandle(), text, 8);
    EXPECT_EQ(std::u16string(u"button"), std::u16string(text));
    EXPECT_FALSE(plat::isWindowEnabled(button->getWindowHandle()));
    EXPECT_EQ(w, plat::getFocus());
}

// A worker takes a shown text field out and puts it back again and again while the UI thread routes stylus and keys
// to it: its window comes and goes without either thread touching what the other frees.
TEST_F(NativeControlsTest, AFieldAddedAndRemovedByAWorkerWhileTheUIThreadRoutesInput)
{
    auto* panel = place(new Panel(), 0, 0, 300, 200);
    // Not placed through the fixture: the panel is its parent, and the test deletes it at the end.
    auto* field = new NativeTextField(String(u"text"), 10);
    field->setBounds(10, 10, 200, 30);
    panel->add(field);
    showFrame();
    const int total = 5000;
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        // Every round ends with an add, so the field is back in the panel when the worker
        // finishes.
        for (int i = 0; i < total; ++i) {
            panel->remove(field);
            panel->add(field);
            ++rounds;
        }
    });
    int routed = 0;
    // The condition does the work: each call sends a tap inside the field, an A and a Tab, and
    // pumps them, until the worker has done all its rounds or the time is up.
    EXPECT_TRUE(within5s([&] {
        plat::injectStylus(InputEvent::STYLUS_DOWN, 20, 20);
        plat::injectStylus(InputEvent::STYLUS_UP, 20, 20);
        plat::injectKey('A', true);
        plat::injectKey('A', false);
        plat::injectKey(plat::KEY_TAB, true);
        plat::injectKey(plat::KEY_TAB, false);
        pump();
        ++routed;
        return rounds.load() == total;
    }));
    worker.join();
    pump();
    EXPECT_GT(routed, 0);
    ASSERT_NE(0u, field->getWindowHandle());
    EXPECT_TRUE(plat::isWindowVisible(field->getWindowHandle()));
    // The panel lives until TearDown, so the field is taken out before it is deleted and the panel
    // keeps no pointer to it.
    panel->remove(field);
    delete field;
}

TEST_F(NativeControlsTest, SelectKeepsTheEndWithinTheTextAndNotBelowTheStart)
{
    auto* field = place(new NativeTextField(String(u"abc"), 10), 10, 10, 200, 30);
    showFrame();
    // The end is first cut to the length, 100 to 3, and then raised to the start, 5. The component
    // thus keeps 5 and 5, beyond the text, and the control does its own limiting.
    field->select(5, 100);
    EXPECT_EQ(5, field->selectionStart);
    EXPECT_EQ(5, field->selectionEnd);
    EXPECT_EQ(std::make_pair(3, 3), selection(field));  // the control puts the caret at the end
    // A negative start counts as 0.
    field->select(-2, 2);
    EXPECT_EQ(std::make_pair(0, 2), selection(field));
    field->selectAll();
    EXPECT_EQ(std::make_pair(0, 3), selection(field));
}

TEST_F(NativeControlsTest, AWorkerReadsTheSelectedTextWithinTheTextItKnows)
{
    auto* field = place(new NativeTextField(String(u"abcdef"), 10), 10, 10, 200, 30);
    showFrame();
    field->select(2, 6);
    std::u16string wide, shortened, beyond;
    // The strings are copied inside the thread and compared only after the join, so both threads
    // never use them at once.
    std::thread([&] {
        wide = field->getSelectedText().c_str();
        // Off the UI thread the field answers from the text and selection it last knew.
        field->setText(String(u"abc"));
        // The recorded selection is still 2 to 6, but only 2 to 3 lies within "abc".
        shortened = field->getSelectedText().c_str();
        // This is recorded as 5 to 5, past the end of the three letters, and must read as empty
        // rather than reach outside the text.
        field->select(5, 100);
        beyond = field->getSelectedText().c_str();
    }).join();
    pump();
    EXPECT_EQ(u"cdef", wide);
    EXPECT_EQ(u"c", shortened);
    EXPECT_EQ(u"", beyond);
}

TEST_F(NativeControlsTest, TheSoftInputPanelRisesOnFocusOnlyWhileTheFieldIsEditable)
{
    auto* field = place(new NativeTextField(String(u"abc"), 10), 10, 10, 200, 30);
    // A second component that can take the focus, so that the field loses it and the panel goes
    // down.
    auto* other = place(new Recorder<Component>(log), 10, 100, 50, 50);
    showFrame();
    field->requestFocus();
    EXPECT_TRUE(plat::isSipVisible());
    other->requestFocus();
    EXPECT_FALSE(plat::isSipVisible());
    // Changed while the focus is elsewhere, so the next request meets a field that is already
    // read-only.
    field->setEditable(false);
    EXPECT_TRUE(plat::getWindowStyle(field->getWindowHandle()) & plat::EDIT_READONLY);
    field->requestFocus();
    EXPECT_FALSE(plat::isSipVisible());
    press('X');
    EXPECT_EQ(std::u16string(u"abc"), std::u16string(field->getText().c_str()));
    // The field still has the focus and its caret at the start, so the same key now goes in front
    // of the text.
    field->setEditable(true);
    press('X');
    EXPECT_EQ(std::u16string(u"xabc"), std::u16string(field->getText().c_str()));
}

TEST_F(NativeControlsTest, AFieldMadeWithAnEchoCharacterHasThePasswordStyle)
{
    auto* field = new NativeTextField(String(u"secret"), 10);
    // Set before there is a window, so the window is created with the password style instead of
    // being changed later.
    field->setEchoChar(u'#');
    place(field, 10, 10, 200, 30);
    showFrame();
    EXPECT_TRUE(plat::getWindowStyle(field->getWindowHandle()) & plat::EDIT_PASSWORD);
    EXPECT_EQ(u'#', plat::sendMessage(field->getWindowHandle(), plat::EDIT_GETPASSWORDCHAR, 0, 0));
    EXPECT_TRUE(field->echoCharIsSet());
    // The echo character affects only the display; the component still returns the real text.
    EXPECT_EQ(std::u16string(u"secret"), std::u16string(field->getText().c_str()));
}

TEST_F(NativeControlsTest, TheEscapeReleaseErasesTheCharacterBeforeTheCaret)
{
    // The frame consumes every plain key release, so the field's release counts as handled.
    auto* field = place(new NativeTextField(String(u"abcd"), 10), 10, 10, 200, 30);
    showFrame();
    field->requestFocus();
    // The caret stands between b and c, so the first Escape erases b and moves it to 1. The second
    // erases a, and the third finds nothing before the caret.
    field->select(2, 2);
    press(plat::KEY_ESCAPE);
    EXPECT_EQ(std::u16string(u"acd"), std::u16string(field->getText().c_str()));
    EXPECT_EQ(std::make_pair(1, 1), selection(field));
    press(plat::KEY_ESCAPE);
    press(plat::KEY_ESCAPE);  // at the start: nothing left to erase
    EXPECT_EQ(std::u16string(u"cd"), std::u16string(field->getText().c_str()));
    EXPECT_EQ(std::make_pair(0, 0), selection(field));
}

TEST_F(NativeControlsTest, AButtonClickIsAnActionWithTheControlIdentifier)
{
    auto* button = place(new Recorder<NativeButton>(log, String(u"OK")), 100, 100, 80, 30);
    showFrame();
    MCHAR text[8];
    plat::getWindowText(button->getWindowHandle(), text, 8);
    EXPECT_EQ(std::u16string(u"OK"), std::u16string(text));
    // Given after the window was made, so the 42 in the action must come from the window's
    // identifier at the time of the click.
    plat::setWindowId(button->getWindowHandle(), 42);
    tap(120, 110);
    std::vector<SeenEvent> actions = eventsOf(log, Event::ACTION, button);
    ASSERT_EQ(1u, actions.size());
    EXPECT_TRUE(actions[0].consumed);
    EXPECT_EQ(42, actions[0].argValue);
    // A press dragged off the button before the release is no click.
    plat::injectStylus(InputEvent::STYLUS_DOWN, 120, 110);
    // The button ends at 180, 130, so this point is well outside it.
    plat::injectStylus(InputEvent::STYLUS_MOVE, 300, 300);
    plat::injectStylus(InputEvent::STYLUS_UP, 300, 300);
    pump();
    // Still the one action from the tap.
    EXPECT_EQ(1u, eventsOf(log, Event::ACTION, button).size());
    // No pump is needed before reading the window, because this thread is the UI thread.
    button->setLabel(String(u"Go"));
    plat::getWindowText(button->getWindowHandle(), text, 8);
    EXPECT_EQ(std::u16string(u"Go"), std::u16string(text));
}

TEST_F(NativeControlsTest, TheListKeepsItsItemsAndSelectionAndNotifies)
{
    auto* list = place(new Recorder<NativeList>(log, 4, false), 10, 200, 200, 100);
    list->add(String(u"zero"));
    list->add(String(u"two"));
    // Inserts before the row now at 1, giving zero, one, two. Items and selection are set before
    // the window exists and must be carried over when it is created.
    list->addItem(String(u"one"), 1);
    list->select(1);
    showFrame();
    MCHAR cls[16];
    EXPECT_EQ(std::u16string(u"LISTBOX"), std::u16string(plat::getWindowClassName(list->getWindowHandle(), cls, 16)));
    EXPECT_EQ(3, (int)plat::sendMessage(list->getWindowHandle(), plat::LIST_GETCOUNT, 0, 0));
    EXPECT_EQ(1, list->getSelectedIndex());
    EXPECT_EQ(std::u16string(u"one"), std::u16string(list->getSelectedItem()->c_str()));
    // A tap on the third row selects it and tells the list; a double click is an action.
    int row = (int)plat::sendMessage(list->getWindowHandle(), plat::LIST_GETTOPINDEX, 0, 0);
    EXPECT_EQ(0, row);
    // Rows are as high as the system font's cells and two pixels more.
    const int rowHeight = ((plat::GdiFont*)plat::GdiObject::stock(plat::GdiObject::SYSTEM_FONT))->metrics().height + 2;
    // The middle of the third row: the list's top, two full rows and half a row. With rows of 16
    // pixels that is 200 + 32 + 8 = 240.
    const int thirdRow = 200 + 2 * rowHeight + rowHeight / 2;
    tap(20, thirdRow);
    std::vector<SeenEvent> selects = eventsOf(log, Event::LIST_SELECT, list);
    ASSERT_EQ(1u, selects.size());
    EXPECT_EQ(2, list->getSelectedIndex());
    // Soon enough after the first tap for the next one to complete a double click.
    plat::TestClock::advance(100);
    tap(20, thirdRow);
    EXPECT_EQ(1u, eventsOf(log, Event::ACTION, list).size());
    list->replaceItem(String(u"TWO"), 2);
    EXPECT_EQ(std::u16string(u"TWO"), std::u16string(list->getItem(2)->c_str()));
    list->makeVisible(1);
    EXPECT_EQ(1, list->getVisibleIndex());
    // There are only three rows, so index 7 is ignored and the visible index stays.
    list->makeVisible(7);
    EXPECT_EQ(1, list->getVisibleIndex());
    list->clear();
    EXPECT_EQ(0, list->countItems());
    EXPECT_EQ(-1, list->getSelectedIndex());
}

// A worker knows the selection it last set, which may name a row it deleted since: the items it reads are the rows
// that still exist.
TEST_F(NativeControlsTest, AWorkerReadsTheSelectedItemsThatStillExist)
{
    for (bool multiple : {false, true}) {
        SCOPED_TRACE(multiple ? "multiple" : "single");
        auto* list = place(new NativeList(4, multiple), 10, 200, 200, 100);
        for (const char16_t* item : {u"a", u"b", u"c"})
            list->add(String(item));
        showFrame();
        Vector picked(4);
        std::thread worker([&] {
            // In single mode the second select replaces the first, so deleting row 2 leaves
            // nothing selected. In multiple mode row 0 remains, hence the expected counts of 0 and
            // 1.
            list->select(0);
            list->select(2);
            list->delItem(2);
            list->getSelectedItems(picked);
        });
        worker.join();
        pump();
        for (int i = 0; i < picked.size(); i++)
            EXPECT_NE(nullptr, picked.elementAt(i));
        EXPECT_EQ(multiple ? 1 : 0, picked.size());
        picked.removeAllElements(false);
        // Clears the place for the next pass's list. The fixture still owns this one and deletes
        // it in TearDown.
        frame->remove(list);
    }
}

TEST_F(NativeControlsTest, AListInMultipleModeKeepsSeveralSelections)
{
    auto* list = place(new NativeList(4, true), 10, 200, 200, 100);
    for (const char16_t* item : {u"a", u"b", u"c", u"d"})
        list->add(String(item));
    list->select(3);
    showFrame();
    list->select(1);
    // Selecting a row twice must not list it twice.
    list->select(1);
    int n = 0;
    // The indexes come in ascending order, although 3 was selected before 1, and n receives their
    // number.
    const int* picked = list->getSelectedIndexes(n);
    ASSERT_EQ(2, n);
    EXPECT_EQ(1, picked[0]);
    EXPECT_EQ(3, picked[1]);
    list->deselect(3);
    EXPECT_FALSE(list->isSelected(3));
    EXPECT_TRUE(list->isSelected(1));
    // Both ends are included: rows 0 and 1 go, and two of the four remain.
    list->delItems(0, 1);
    EXPECT_EQ(2, list->countItems());
}

TEST_F(NativeControlsTest, TheLabelShowsItsTextAlignedAndRepaintsOnChange)
{
    auto* label = place(new NativeLabel(String(u"Name"), 2), 10, 400, 200, 20);
    showFrame();
    MCHAR text[8];
    plat::getWindowText(label->getWindowHandle(), text, 8);
    EXPECT_EQ(std::u16string(u"Name"), std::u16string(text));
    // The alignment is held in the low two bits of the style, so the mask leaves out the other
    // flags.
    EXPECT_EQ(plat::STATIC_RIGHT, plat::getWindowStyle(label->getWindowHandle()) & 3u);
    // Changes the style of the window already shown; it is not only used at creation.
    label->setAlignment(1);
    EXPECT_EQ(plat::STATIC_CENTER, plat::getWindowStyle(label->getWindowHandle()) & 3u);
    label->setText(String(u"Other"));
    plat::getWindowText(label->getWindowHandle(), text, 8);
    EXPECT_EQ(std::u16string(u"Other"), std::u16string(text));
}

TEST_F(NativeControlsTest, ControlsArePaintedInTheirComponentsColoursWithOneBrushEach)
{
    auto* field = place(new NativeTextField(String(u""), 10), 10, 10, 100, 30);
    field->setBackground(Color(255, 0, 0, 0));
    auto* label = place(new NativeLabel(String(u""), 0), 10, 50, 100, 20);
    label->setBackground(Color::parentMarker());
    // Set after the label took the marker, so the parent's colour must be looked up later, not
    // copied when the marker was set.
    frame->setBackground(Color(0, 0, 255, 0));
    showFrame();
    // Both texts are empty, so no glyph can cover the sampled points.
    EXPECT_EQ(plat::makeColorRef(255, 0, 0), pixel(50, 25));
    EXPECT_EQ(plat::makeColorRef(0, 0, 255), pixel(50, 60));  // the parent's colour
    // The peer keeps its brush between paints. The same pointer after a repaint shows that
    // painting did not make another one.
    plat::Brush* first = field->peer->colorBrush;
    ASSERT_NE(nullptr, first);
    field->repaint();
    pump();
    EXPECT_EQ(first, field->peer->colorBrush);
}

TEST_F(NativeControlsTest, AFontSetOnAControlIsUsedForItsText)
{
    auto* small = place(new NativeLabel(String(u"WWW"), 0), 10, 400, 200, 60);
    auto* large = place(new NativeLabel(String(u"WWW"), 0), 10, 500, 200, 60);
    large->setFont(Font(u"sans", 1, 40, 0, false));
    showFrame();
    EXPECT_EQ((MUWORD)large->getFont()->getHandle(), plat::getWindowFont(large->getWindowHandle()));
    // Counts the pixel rows of a label's 60 pixel band that hold at least one black pixel, which
    // measures the height of the drawn text whatever its shapes are.
    auto inkRows = [](int top) {
        int rows = 0;
        for (int y = top; y < top + 60; y++) {
            bool ink = false;
            for (int x = 10; x < 210 && !ink; x++)
                ink = pixel(x, y) == plat::makeColorRef(0, 0, 0);
            rows += ink;
        }
        return rows;
    };
    // Same letters and bounds, so only the font can make the difference.
    EXPECT_GT(inkRows(500), 2 * inkRows(400));
    (void)small;
}

} // namespace
