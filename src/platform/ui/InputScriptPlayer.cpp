// Plays an input script into the program as a user's input would arrive: through the window system's input path, on
// the UI thread's loop, paced by the tick clock.
#include "platform/ui/InputScriptPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "platform/os/DebugOutput.h"
#include "platform/text/Utf8.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

namespace {

// Indexed by InputStep::Kind, so the order must follow that enum. KEY and SOFT_KEY share one name.
const char* const kKindNames[] = {"tap", "drag", "rdrag", "key", "key", "type", "idle", "wait", "await", "shot", "close", "rtap", "stroke"};

// The tick at which this program started: its start in the kernel's clock ticks since boot, which is what the
// monotonic tick counts from; the tick of the first look when that cannot be read.
uint64_t programStartTick()
{
    // Worked out at the first call and kept, so later calls measure from the same tick.
    static const uint64_t start = [] {
        const uint64_t now = tickMillis();
        std::ifstream in("/proc/self/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields after the command name (which may hold blanks) begin after its last ")"; the start is the 22nd.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            return now;
        // Skips the bracket and the blank after it, so the first field read is the third.
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        // Reads past fields 3 to 21, leaving the 22nd next. If the fields run out, the stream has
        // failed and reading the ticks below fails too.
        for (int i = 3; i < 22 && fields >> field;)
            ++i;
        unsigned long long ticks = 0;
        const long hz = sysconf(_SC_CLK_TCK);
        if (!(fields >> ticks) || hz <= 0)
            return now;
        // At 100 ticks a second, 12345 ticks are 123450 milliseconds.
        const uint64_t ms = ticks * 1000 / (uint64_t)hz;
        // Never later than now, so the unsigned subtraction that uses it cannot wrap.
        return ms <= now ? ms : now;
    }();
    return start;
}

// The step as the debug output names it.
std::string describe(const InputStep& step)
{
    std::string text = "line " + std::to_string(step.line) + ": " + kKindNames[step.kind];
    switch (step.kind) {
    case InputStep::TAP:
    case InputStep::RIGHT_TAP:
        return text + " " + std::to_string(step.x1) + " " + std::to_string(step.y1);
    case InputStep::DRAG:
    case InputStep::RIGHT_DRAG:
        return text + " " + std::to_string(step.x1) + " " + std::to_string(step.y1) + " " + std::to_string(step.x2) +
               " " + std::to_string(step.y2);
    case InputStep::KEY:
        return text + " " + std::to_string(step.key);
    case InputStep::SOFT_KEY:
        return text + " f" + std::to_string(step.key);
    case InputStep::IDLE:
    case InputStep::WAIT:
        return text + " " + std::to_string(step.ms);
    case InputStep::AWAIT: {
        // Room for the six digits and the closing zero; the parser lets no larger colour through.
        char color[8];
        snprintf(color, sizeof color, "%06X", (unsigned)step.color);
        return text + " " + std::to_string(step.x1) + " " + std::to_string(step.y1) + " " + color + " " +
               std::to_string(step.ms);
    }
    case InputStep::TYPE:
    case InputStep::SHOT:
        return text + " " + step.text;
    case InputStep::STROKE:
        for (int value : step.path)
            text += " " + std::to_string(value);
        return text;
    case InputStep::CLOSE:
        break;
    }
    return text;
}

} // namespace

InputScriptPlayer::InputScriptPlayer(std::vector<InputStep> steps, std::string folder)
    : steps_(std::move(steps)), folder_(std::move(folder))
{
}

void InputScriptPlayer::log(const std::string& text) const
{
    debugOutput(fromUtf8(("input script: " + text + "\n").c_str()).c_str());
}

std::string InputScriptPlayer::shotPath(const std::string& written) const
{
    // With the folder "runs", "a.png" becomes "runs/a.png"; a path from the root stays as written.
    if (written[0] == '/' || folder_.empty())
        return written;
    return folder_ + "/" + written;
}

// Queues one event with the pause that follows it. Nothing is sent until advance reaches the
// action.
void InputScriptPlayer::pushInput(const InputEvent& event, int pauseMs)
{
    Action a;
    a.event = event;
    a.ms = pauseMs;
    actions_.push_back(a);
}

void InputScriptPlayer::pushStylus(InputEvent::Type type, int x, int y, InputEvent::Button button, int pauseMs)
{
    InputEvent e{type};
    e.x = x;
    e.y = y;
    e.button = button;
    pushInput(e, pauseMs);
}

// Press and release both carry the modifiers; Shift itself gets no events of its own.
void InputScriptPlayer::pushKey(int key, int modifiers)
{
    InputEvent e{InputEvent::KEY_DOWN};
    e.key = key;
    e.modifiers = modifiers;
    pushInput(e, kKeyMs);
    e.type = InputEvent::KEY_UP;
    pushInput(e, kKeyMs);
}

// Turns one step into the queue of actions that advance works through, and resets what the step
// before left behind. Only the log is written here; input, waits and screenshots happen in
// advance.
void InputScriptPlayer::begin(const InputStep& step)
{
    actions_.clear();
    action_ = 0;
    waiting_ = false;
    line_ = step.line;
    log(describe(step));
    switch (step.kind) {
    case InputStep::TAP:
    case InputStep::RIGHT_TAP: {
        const InputEvent::Button button = step.kind == InputStep::TAP ? InputEvent::LEFT : InputEvent::RIGHT;
        pushStylus(InputEvent::STYLUS_DOWN, step.x1, step.y1, button, kTapMs);
        pushStylus(InputEvent::STYLUS_UP, step.x1, step.y1, button, kKeyMs);
        break;
    }
    case InputStep::DRAG:
    case InputStep::RIGHT_DRAG: {
        const InputEvent::Button button = step.kind == InputStep::DRAG ? InputEvent::LEFT : InputEvent::RIGHT;
        pushStylus(InputEvent::STYLUS_DOWN, step.x1, step.y1, button, kDragMoveMs);
        // Multiplying before dividing keeps the fractions of the way: from 10 to 50, half the
        // moves give 30. The last move lands exactly on the end point, where the stylus is then
        // lifted.
        for (int i = 1; i <= kDragMoves; ++i)
            pushStylus(InputEvent::STYLUS_MOVE, step.x1 + (step.x2 - step.x1) * i / kDragMoves,
                       step.y1 + (step.y2 - step.y1) * i / kDragMoves, button, kDragMoveMs);
        pushStylus(InputEvent::STYLUS_UP, step.x2, step.y2, button, kKeyMs);
        break;
    }
    case InputStep::STROKE: {
        const std::vector<int>& p = step.path;
        pushStylus(InputEvent::STYLUS_DOWN, p[0], p[1], InputEvent::LEFT, kDragMoveMs);
        // at is the x of a line's end, and the two numbers before it are its start. For 0 0 10 0
        // 10 10 the first line goes to 10,0 and the second to 10,10. i starts at 1, so corners are
        // not sent twice.
        for (size_t at = 2; at + 1 < p.size(); at += 2)
            for (int i = 1; i <= kDragMoves; ++i)
                pushStylus(InputEvent::STYLUS_MOVE, p[at - 2] + (p[at] - p[at - 2]) * i / kDragMoves,
                           p[at - 1] + (p[at + 1] - p[at - 1]) * i / kDragMoves, InputEvent::LEFT, kDragMoveMs);
        pushStylus(InputEvent::STYLUS_UP, p[p.size() - 2], p.back(), InputEvent::LEFT, kKeyMs);
        break;
    }
    case InputStep::KEY:
        pushKey(step.key, 0);
        break;
    case InputStep::SOFT_KEY: {
        InputEvent e{InputEvent::SOFT_KEY};
        e.key = step.key;
        pushInput(e, kKeyMs);
        break;
    }
    case InputStep::TYPE:
        for (char c : step.text) {
            int key = 0;
            bool shift = false;
            // The result needs no check: the parser has refused text with characters no key types.
            InputScript::keyOfCharacter(c, key, shift);
            pushKey(key, shift ? InputEvent::SHIFT : 0);
        }
        break;
    case InputStep::IDLE:
    case InputStep::WAIT: {
        Action a;
        a.kind = step.kind == InputStep::IDLE ? Action::IDLE : Action::WAIT;
        a.ms = step.ms;
        actions_.push_back(a);
        break;
    }
    case InputStep::AWAIT: {
        Action a;
        a.kind = Action::AWAIT;
        a.ms = step.ms;
        a.x = step.x1;
        a.y = step.y1;
        a.color = step.color;
        actions_.push_back(a);
        break;
    }
    case InputStep::SHOT: {
        Action a;
        a.kind = Action::SHOT;
        actions_.push_back(a);
        // Kept beside the queue, as a step takes at most one screenshot; the action itself carries
        // no path.
        shot_ = shotPath(step.text);
        break;
    }
    case InputStep::CLOSE:
        pushInput(InputEvent{InputEvent::CLOSE}, kKeyMs);
        break;
    }
}

// Plays what is due at now and returns the tick at which it wants to be called again, or 0 once
// the script is over. Actions that need no pause run on within the same call.
uint64_t InputScriptPlayer::advance(uint64_t now)
{
    for (;;) {
        if (action_ >= actions_.size()) {
            actions_.clear();
            action_ = 0;
            if (next_ >= steps_.size()) {
                // line_ becomes -1 after the message, so further calls do not log it again. An
                // empty script logs nothing.
                if (!steps_.empty() && line_ != -1) {
                    log("done");
                    line_ = -1;
                }
                return 0;
            }
            begin(steps_[next_++]);
            continue;
        }
        Action& a = actions_[action_];
        switch (a.kind) {
        case Action::INPUT:
            injectInput(a.event);
            ++action_;
            // What was injected is routed before anything more happens.
            return now + (uint64_t)std::max(a.ms, 1);
        case Action::SHOT:
            ++action_;
            // A failed save is only logged and the script goes on.
            if (!Display::get().savePng(shot_))
                log("line " + std::to_string(line_) + ": the screen could not be saved as " + shot_);
            continue;
        case Action::WAIT:
            // The start is taken on the first visit only, so an early call does not lengthen the
            // wait: begun at 1000 with 500 ms, it returns 1500 until that tick comes.
            if (!waiting_) {
                waiting_ = true;
                waitStart_ = now;
            }
            if (now < waitStart_ + (uint64_t)a.ms)
                return waitStart_ + (uint64_t)a.ms;
            waiting_ = false;
            ++action_;
            continue;
        case Action::AWAIT: {
            if (!waiting_) {
                waiting_ = true;
                waitStart_ = now;
                // Fixes the start tick now. Were it first asked for when the colour is seen, its
                // fallback would be that moment and the time logged would be about 0.
                programStartTick();
            }
            const std::string where = "line " + std::to_string(line_) + ": ";
            // Looked at before the time limit, so a colour that is there on the last look still
            // counts as seen.
            if (shows(a)) {
                log(where + "seen after " + std::to_string(now - programStartTick()) + " ms of the program");
            } else if (now < waitStart_ + (uint64_t)a.ms) {
                // Looks again after the poll interval, but no later than the limit.
                return std::min(now + kAwaitPollMs, waitStart_ + (uint64_t)a.ms);
            } else {
                // Running out of time does not stop the script; the next step follows.
                log(where + "not seen within " + std::to_string(a.ms) + " ms");
            }
            waiting_ = false;
            ++action_;
            continue;
        }
        case Action::IDLE: {
            if (!waiting_) {
                waiting_ = true;
                waitStart_ = now;
            }
            // Quiet counts from the latest of the wait's start, the loop's last activity and the
            // last present, so even an idle program is watched for kQuietMs unless the limit comes
            // first.
            const uint64_t quietSince =
                std::max({waitStart_, lastLoopActivityTick(), Display::get().lastPresentTick()});
            const uint64_t limit = waitStart_ + (uint64_t)a.ms;
            // New activity moves quietSince on, so the next call may put off the end again, though
            // never past the limit.
            if (now < quietSince + kQuietMs && now < limit)
                return std::min(quietSince + kQuietMs, limit);
            // Still not quiet here means the limit ended the wait.
            if (now < quietSince + kQuietMs)
                log("line " + std::to_string(line_) + ": still busy after " + std::to_string(a.ms) + " ms");
            waiting_ = false;
            ++action_;
            continue;
        }
        }
    }
}

bool InputScriptPlayer::shows(const Action& a)
{
    Bitmap& screen = Display::get().framebuffer();
    // A point off the screen never matches, so its step waits out its time. The parser allows no
    // negative coordinates.
    if (a.x >= screen.width() || a.y >= screen.height())
        return false;
    const ColorRef wanted = makeColorRef((int)(a.color >> 16 & 255), (int)(a.color >> 8 & 255), (int)(a.color & 255));
    // The wanted colour is converted to the screen's own pixel form first, so a colour the depth
    // cannot hold exactly still matches.
    return screen.rawPixel(a.x, a.y) == screen.toPixel(wanted);
}

// True only when a script was read and set to play. False means either that none was asked for or
// that it failed; a failure is also logged and the loop is told to end.
bool InputScriptPlayer::startFromEnvironment()
{
    const char* path = getenv("OSTREL_INPUT_SCRIPT");
    if (!path || !*path)
        return false;
    const std::string name(path);
    auto fail = [&name](const std::string& why) {
        debugOutput(fromUtf8(("input script: " + name + ": " + why + "\n").c_str()).c_str());
        endLoopAt(tickMillis(), nullptr);
        return false;
    };
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return fail("cannot be read");
    std::string text;
    // One byte more than a script may have, so parse sees a longer file as too long instead of
    // playing its cut-off beginning.
    text.resize(InputScript::kMaxBytes + 1);
    in.read(&text[0], (std::streamsize)text.size());
    text.resize((size_t)in.gcount());
    InputScript script;
    std::string error;
    if (!script.parse(text, error))
        return fail(error);
    const size_t slash = name.rfind('/');
    // "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    // The step function holds a share of the player, which keeps it alive after this method
    // returns.
    auto player = std::make_shared<InputScriptPlayer>(std::move(script.steps), folder);
    setLoopStep([player](uint64_t now) { return player->advance(now); }, tickMillis());
    return true;
}

} // namespace plat
