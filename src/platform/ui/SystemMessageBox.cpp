// The system's modal message box and the cursor. Headless, a box is recorded and answered at once: with
// the answer a test scripted, else with its first button.
#include "platform/ui/SystemMessageBox.h"

#include <deque>
#include <mutex>

namespace plat {

namespace {

// The one lock guards all fields; each public function takes it once, and state() itself takes
// none.
struct State {
    std::mutex lock;
    std::deque<int> answers;
    std::vector<ShownMessageBox> shown;
    std::vector<MUWORD> cursors;
    MUWORD cursor = CURSOR_ARROW;
};

State& state()
{
    static State s;
    return s;
}

int firstButton(uint32_t type)
{
    // The icon bits are masked off: MBOX_YESNO | MBOX_ICON_QUESTION is 0x24, which leaves 4, so
    // the answer is MBOX_ID_YES.
    uint32_t buttons = type & 0xF;
    return buttons == MBOX_YESNO || buttons == MBOX_YESNOCANCEL ? MBOX_ID_YES : MBOX_ID_OK;
}

}  // namespace

int messageBox(WindowHandle owner, const MCHAR* text, const MCHAR* caption, uint32_t type)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    ShownMessageBox box;
    box.owner = owner;
    box.text = text ? text : u"";
    box.caption = caption ? caption : u"";
    box.type = type;
    box.answer = firstButton(type);
    // A scripted answer is used up by one box and taken as it is, whether or not the box has that
    // button.
    if (!s.answers.empty()) {
        box.answer = s.answers.front();
        s.answers.pop_front();
    }
    s.shown.push_back(box);
    return box.answer;
}

MUWORD setCursor(MUWORD cursor)
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    MUWORD before = s.cursor;
    s.cursor = cursor;
    // Recorded even when the cursor stays the same, so the list counts calls rather than changes.
    s.cursors.push_back(cursor);
    return before;
}

MUWORD currentCursor()
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().cursor;
}

void MessageBoxScript::answerNext(int id)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().answers.push_back(id);
}

std::vector<ShownMessageBox> MessageBoxScript::shown()
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().shown;
}

std::vector<MUWORD> MessageBoxScript::cursors()
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().cursors;
}

// Answers queued but not used go too, else they would answer the boxes of the next test.
void MessageBoxScript::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.answers.clear();
    s.shown.clear();
    s.cursors.clear();
    s.cursor = CURSOR_ARROW;
}

}  // namespace plat
