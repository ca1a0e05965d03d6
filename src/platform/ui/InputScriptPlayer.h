// Plays an input script into the program as a user's input would arrive: through the window system's input path, on
// the UI thread's loop, paced by the tick clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/InputEvent.h"
#include "platform/ui/InputScript.h"

namespace plat {

class InputScriptPlayer {
public:
    // The program counts as idle once it has been quiet (no input routed, nothing painted or shown) this long.
    static constexpr int kQuietMs = 500;
    // A tap holds the stylus down this long; a drag goes in this many moves, this far apart in time.
    static constexpr int kTapMs = 60;
    static constexpr int kDragMoves = 8;
    static constexpr int kDragMoveMs = 25;
    // Keys are held this long, and the next input follows this much later.
    static constexpr int kKeyMs = 20;
    // An awaited pixel is looked at this often.
    static constexpr int kAwaitPollMs = 5;

    // folder: where the relative paths of screenshots go.
    InputScriptPlayer(std::vector<InputStep> steps, std::string folder);

    // Does what is due at now: at most one input, a screenshot, or the check of a wait. Answers the tick at which it
    // has more to do, 0 once every step is done. Each step is written to the debug output as it starts.
    uint64_t advance(uint64_t now);
    bool done() const { return next_ >= steps_.size() && actions_.empty(); }

    // Plays the script named by OSTREL_INPUT_SCRIPT, when that is set, on the UI thread's loop from its next look at
    // the queue. A script that cannot be read or has a fault is reported on the debug output and ends the run at
    // once. Answers whether a script is playing.
    static bool startFromEnvironment();

private:
    struct Action {
        enum Kind { INPUT, IDLE, WAIT, AWAIT, SHOT } kind = INPUT;
        InputEvent event{InputEvent::CLOSE};
        // INPUT: the pause after it; IDLE, WAIT, AWAIT: the time.
        int ms = 0;
        // AWAIT: the screen point and the colour.
        int x = 0, y = 0;
        uint32_t color = 0;
    };

    void begin(const InputStep& step);
    void pushInput(const InputEvent& event, int pauseMs);
    void pushStylus(InputEvent::Type type, int x, int y, InputEvent::Button button, int pauseMs);
    void pushKey(int key, int modifiers);
    void log(const std::string& text) const;
    std::string shotPath(const std::string& written) const;
    // Whether the screen's pixel at the action's point shows its colour.
    static bool shows(const Action& a);

    std::vector<InputStep> steps_;
    std::string folder_;
    size_t next_ = 0;
    // The actions of the step being played, and where it is in them.
    std::vector<Action> actions_;
    size_t action_ = 0;
    int line_ = 0;
    std::string shot_;
    // Whether the current wait has begun, and when.
    bool waiting_ = false;
    uint64_t waitStart_ = 0;
};

} // namespace plat
