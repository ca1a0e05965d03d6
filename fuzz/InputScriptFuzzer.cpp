// fuzz-libs: platform
// Fuzz target: an input script from arbitrary bytes. A script read must keep every step within the reader's bounds
// (lines rising, coordinates, keys, waits, typed text that keys can type, a path for each screenshot); a script
// refused must say why and keep no step. The steps read, less the screenshots, are then played on the test clock
// into an empty window system.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "platform/ui/InputScript.h"
#include "platform/ui/InputScriptPlayer.h"
#include "platform/ui/WindowSystem.h"

namespace {

bool inRange(int v, int low, int high) { return v >= low && v <= high; }

void check(const plat::InputScript& script)
{
    int line = 0;
    for (const plat::InputStep& s : script.steps) {
        if (s.line <= line)
            std::abort();
        line = s.line;
        const int c = plat::InputScript::kMaxCoordinate;
        if (!inRange(s.x1, 0, c) || !inRange(s.y1, 0, c) || !inRange(s.x2, 0, c) || !inRange(s.y2, 0, c))
            std::abort();
        switch (s.kind) {
        case plat::InputStep::KEY:
            if (!inRange(s.key, 1, 255))
                std::abort();
            break;
        case plat::InputStep::SOFT_KEY:
            if (!inRange(s.key, 1, 2))
                std::abort();
            break;
        case plat::InputStep::IDLE:
        case plat::InputStep::WAIT:
        case plat::InputStep::AWAIT:
            if (s.color > 0xFFFFFF)
                std::abort();
            if (!inRange(s.ms, 1, plat::InputScript::kMaxWaitMs))
                std::abort();
            break;
        case plat::InputStep::TYPE:
            for (char ch : s.text) {
                int key;
                bool shift;
                if (!plat::InputScript::keyOfCharacter(ch, key, shift))
                    std::abort();
            }
            [[fallthrough]];
        case plat::InputStep::SHOT:
            if (s.text.empty() || s.text.size() > plat::InputScript::kMaxLineBytes)
                std::abort();
            break;
        default:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        // The player names each step on the debug output.
        setenv("OSTREL_DEBUG_LOG", "/dev/null", 1);
        plat::Display::reset(plat::DisplayConfig());
        return true;
    }();
    (void)once;
    plat::InputScript script;
    std::string error;
    if (!script.parse(std::string(reinterpret_cast<const char*>(data), size), error)) {
        if (error.empty() || !script.steps.empty())
            std::abort();
        return 0;
    }
    check(script);

    std::vector<plat::InputStep> played;
    for (const plat::InputStep& s : script.steps)
        if (s.kind != plat::InputStep::SHOT)
            played.push_back(s);
    plat::resetWindowSystem();
    plat::TestClock::set(0, 1000);
    plat::InputScriptPlayer player(played, "");
    for (uint64_t next = player.advance(plat::tickMillis()); next != 0; next = player.advance(plat::tickMillis())) {
        if (next <= plat::tickMillis())
            std::abort();
        plat::pumpUntilIdle();
        plat::TestClock::advance((int64_t)(next - plat::tickMillis()));
    }
    plat::pumpUntilIdle();
    plat::TestClock::clear();
    return 0;
}
