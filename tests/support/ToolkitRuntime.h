// Test fixture for the toolkit: a started runtime with the toolkit over a fresh window system, a headless 24-bit
// screen of 480 x 640, the test clock, a captured log, injected input and a pump that runs the loop until idle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mawt/Component.h"
#include "mawt/Event.h"
#include "mawt/Frame.h"
#include "mawt/Graphics.h"
#include "mawt/Toolkit.h"
#include "mbase/Integer.h"
#include "mbase/Thread.h"
#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "support/LoggedRuntimeTest.h"

class ToolkitRuntimeTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        plat::resetWindowSystem();
        plat::TestClock::set(1700000000000LL, 1000000);
        plat::Display::reset(plat::DisplayConfig{480, 640, 24, 192});
        LoggedRuntimeTest::SetUp();
    }
    void TearDown() override
    {
        LoggedRuntimeTest::TearDown();
        plat::resetWindowSystem();
        plat::TestClock::clear();
    }
    void startPackages() override
    {
        Toolkit::init(0);
        toolkit = Toolkit::getDefaultToolkit();
    }
    void stopPackages() override { Toolkit::deinit(); }

    // Runs the loop until nothing is left to do; answers the number of messages dispatched.
    static int pump() { return plat::pumpUntilIdle(); }
    static void tap(int x, int y)
    {
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, x, y);
        plat::injectStylus(plat::InputEvent::STYLUS_UP, x, y);
        pump();
    }
    // Presses and releases a key, the modifiers (InputEvent bits) held.
    static void press(int key, int modifiers = 0)
    {
        plat::injectKey(key, true, modifiers);
        plat::injectKey(key, false, modifiers);
        pump();
    }
    // The screen's pixel as 0x00BBGGRR.
    static plat::ColorRef pixel(int x, int y)
    {
        plat::Bitmap& fb = plat::Display::get().framebuffer();
        return fb.toColorRef(fb.rawPixel(x, y));
    }

    Toolkit* toolkit = nullptr;
};

// What a recorder saw of one event.
struct SeenEvent {
    Component* target;
    Component* at;
    int id;
    int x;
    int y;
    int nativeKey;
    int key;
    int modifiers;
    int clickCount;
    Object* arg;
    // The value of an Integer argument (which lives only during the post), else -1.
    int argValue;
    bool consumed;
    uint32_t thread;
};

// Records the events its handleEvent sees into a shared list, answers `takes` for the ids in it, and fills its
// bounds with a colour when painted.
template <class Base>
class Recorder : public Base {
public:
    template <class... Args>
    Recorder(std::vector<SeenEvent>& log, Args&&... args) : Base(std::forward<Args>(args)...), log(log)
    {
    }
    bool handleEvent(Event& e) override
    {
        log.push_back(SeenEvent{static_cast<Component*>(e.target), this, e.id, e.x, e.y, e.nativeKey, e.key,
                                e.modifiers, e.clickCount, e.arg, argValue(e.arg), e.consumed,
                                Thread::currentThreadID()});
        for (int id : takes)
            if (id == e.id)
                return true;
        return Base::handleEvent(e);
    }
    void paint(Graphics& g) override
    {
        paints++;
        paintThread = Thread::currentThreadID();
        if (fill.value != 0) {
            g.setColor(fill);
            g.fillRect(0, 0, this->width, this->height);
        }
    }

    static int argValue(Object* arg)
    {
        Integer* i = dynamic_cast<Integer*>(arg);
        return i ? i->intValue() : -1;
    }

    std::vector<SeenEvent>& log;
    std::vector<int> takes;
    Color fill;
    int paints = 0;
    uint32_t paintThread = 0;
};

// The events of one id that reached a component.
inline std::vector<SeenEvent> eventsOf(const std::vector<SeenEvent>& log, int id, Component* at = nullptr)
{
    std::vector<SeenEvent> out;
    for (const SeenEvent& e : log)
        if (e.id == id && (!at || e.at == at))
            out.push_back(e);
    return out;
}
