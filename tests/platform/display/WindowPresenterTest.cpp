// test-labels: threads
// The window presenter on SDL's off-screen video driver: it opens, shows frames and hands on stylus and keys.
#include "platform/display/WindowPresenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace plat;

namespace {

// Pushes made-up SDL events into SDL's queue and checks the InputEvents that a 240 by 320 window
// presenter makes of them. The presenter's handler appends to events under mutex and signals
// arrived. An input test pushes first, waits in waitFor for the count it expects, then holds the
// mutex while it reads the list by position, so a dropped or surplus event shows as a shift. The
// last test hands bitmaps to present instead. SetUp skips the test where no window can be opened.
class WindowPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL looks at these variables when its video and renderer start, so they have to be set
        // before open.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Software drawing only: the off-screen driver's GL libraries keep memory that the leak check would report.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_VIDEO_EGL_DRIVER", "none", 1);
        presenter.reset(WindowPresenter::open(240, 320, "test"));
        if (!presenter)
            GTEST_SKIP() << "no off-screen video driver";
        // waitFor blocks the test's thread, so events that arrive meanwhile come in on another
        // one; the list is shared and needs the lock.
        presenter->setInputHandler([this](const InputEvent& e) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(e);
            arrived.notify_all();
        });
    }

    // Waits (bounded) until n events have arrived.
    bool waitFor(size_t n)
    {
        // The predicate looks at the list before sleeping, so events that came in earlier count
        // too. More than n also passes, so a test that must rule out extras checks the size or the
        // last event itself.
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= n; });
    }

    static void push(SDL_Event e)
    {
        // SDL copies the event, so the address of a parameter will do. A failed ASSERT leaves only
        // this helper; the test goes on and then fails in waitFor.
        ASSERT_EQ(1, SDL_PushEvent(&e));
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0)
    {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    // A mouse or window event; button only for presses and releases.
    static SDL_Event mouse(Uint32 type, Uint8 button = 0)
    {
        SDL_Event e = {};
        e.type = type;
        // SDL_Event is a union. For a motion or quit event this writes 0 over bytes that are 0
        // already, so a motion event carries no button state, and the presenter has to remember
        // the press before it.
        e.button.button = button;
        return e;
    }

    std::unique_ptr<WindowPresenter> presenter;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<InputEvent> events;
};

TEST_F(WindowPresenterTest, KeysAndSoftKeys)
{
    EXPECT_STREQ("window", presenter->name());
    push(key(SDL_KEYDOWN, SDLK_F1));
    push(key(SDL_KEYDOWN, SDLK_LEFT, KMOD_LSHIFT));
    push(key(SDL_KEYUP, SDLK_LEFT));
    push(key(SDL_KEYDOWN, SDLK_F13)); // no such key on the handset: dropped
    push(key(SDL_KEYDOWN, SDLK_F2));
    // Five keys go in and four events come out. F2 is pushed last, so had F13 been passed on, it
    // would stand at index 3 in place of soft key 2.
    ASSERT_TRUE(waitFor(4));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(InputEvent::SOFT_KEY, events[0].type);
    EXPECT_EQ(1, events[0].key);
    EXPECT_EQ(InputEvent::KEY_DOWN, events[1].type);
    EXPECT_EQ(0x25, events[1].key);
    EXPECT_EQ(InputEvent::SHIFT, events[1].modifiers);
    EXPECT_EQ(InputEvent::KEY_UP, events[2].type);
    EXPECT_EQ(InputEvent::SOFT_KEY, events[3].type);
    EXPECT_EQ(2, events[3].key);
}

TEST_F(WindowPresenterTest, MouseIsTheStylusWhilePressed)
{
    push(mouse(SDL_MOUSEMOTION)); // not pressed: no stylus event
    push(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    push(mouse(SDL_MOUSEMOTION));
    push(mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    // The quit goes last as an end mark: with the first motion dropped, CLOSE is the fourth event.
    // A stylus event from that motion would push each later one back by one place.
    push(mouse(SDL_QUIT));
    ASSERT_TRUE(waitFor(4));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(InputEvent::STYLUS_DOWN, events[0].type);
    EXPECT_EQ(InputEvent::STYLUS_MOVE, events[1].type);
    EXPECT_EQ(InputEvent::STYLUS_UP, events[2].type);
    EXPECT_EQ(InputEvent::CLOSE, events[3].type);
}

TEST_F(WindowPresenterTest, HostKeysBecomeTheKeysTheWidgetsTake)
{
    // sym and mod go in, key is the code expected out, and name is there for the failure message.
    struct Row {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
        int key;
    };
    // Letters give their capital's code with or without shift. The equals key depends on shift:
    // 0xBB alone, 43 with it, the same 43 as the plus keys. Keypad digits, minus, period and enter
    // share the codes of their main-keyboard twins.
    const Row rows[] = {
        {"letter", SDLK_h, 0, 'H'},
        {"shifted letter", SDLK_q, KMOD_LSHIFT, 'Q'},
        {"digit", SDLK_7, 0, '7'},
        {"plus on its own key", SDLK_PLUS, 0, 43},
        {"plus as shifted equals", SDLK_EQUALS, KMOD_LSHIFT, 43},
        {"equals", SDLK_EQUALS, 0, 0xBB},
        {"minus", SDLK_MINUS, 0, 0xBD},
        {"period", SDLK_PERIOD, 0, 0xBE},
        {"comma", SDLK_COMMA, 0, 0xBC},
        {"keypad digit", SDLK_KP_5, 0, '5'},
        {"keypad zero", SDLK_KP_0, 0, '0'},
        {"keypad nine", SDLK_KP_9, 0, '9'},
        {"keypad plus", SDLK_KP_PLUS, 0, 43},
        {"keypad minus", SDLK_KP_MINUS, 0, 0xBD},
        {"keypad star", SDLK_KP_MULTIPLY, 0, 0x77},
        {"keypad enter", SDLK_KP_ENTER, 0, 0x0D},
        {"keypad period", SDLK_KP_PERIOD, 0, 0xBE},
        {"hash", SDLK_HASH, 0, 0x78},
        {"up", SDLK_UP, 0, 0x26},
        {"down", SDLK_DOWN, 0, 0x28},
        {"left", SDLK_LEFT, 0, 0x25},
        {"right", SDLK_RIGHT, 0, 0x27},
        {"enter", SDLK_RETURN, 0, 0x0D},
        {"escape", SDLK_ESCAPE, 0, 0x1B},
        {"backspace", SDLK_BACKSPACE, 0, 0x08},
        {"alt", SDLK_LALT, KMOD_LALT, 0x12},
    };
    const size_t n = sizeof rows / sizeof rows[0];
    for (const Row& row : rows) {
        push(key(SDL_KEYDOWN, row.sym, row.mod));
        // Each row ends with a soft key, so a dropped key shows as a soft key in its place.
        push(key(SDL_KEYDOWN, SDLK_F2));
    }
    // Two events for each row: the key and the soft key after it.
    ASSERT_TRUE(waitFor(2 * n));
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < n; ++i) {
        // Row i sits at 2 * i with its soft key right behind: row 3 at 6 and 7.
        const InputEvent& e = events[2 * i];
        EXPECT_EQ(InputEvent::KEY_DOWN, e.type) << rows[i].name;
        EXPECT_EQ(rows[i].key, e.key) << rows[i].name;
        EXPECT_EQ(InputEvent::SOFT_KEY, events[2 * i + 1].type) << rows[i].name;
    }
}

TEST_F(WindowPresenterTest, EveryButtonOfTheMouseIsPassedOn)
{
    struct Row {
        const char* name;
        Uint8 button;
        InputEvent::Button expected;
    };
    const Row rows[] = {
        {"left", SDL_BUTTON_LEFT, InputEvent::LEFT},
        {"right", SDL_BUTTON_RIGHT, InputEvent::RIGHT},
        {"middle", SDL_BUTTON_MIDDLE, InputEvent::MIDDLE},
    };
    for (const Row& row : rows) {
        push(mouse(SDL_MOUSEBUTTONDOWN, row.button));
        push(mouse(SDL_MOUSEMOTION));
        push(mouse(SDL_MOUSEBUTTONUP, row.button));
    }
    // The side buttons have no message of their own: nothing is passed on, nor is a move while one is held.
    push(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1));
    push(mouse(SDL_MOUSEMOTION));
    push(mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1));
    push(mouse(SDL_QUIT));
    // Three buttons with press, move and release make nine events, and the quit is the tenth.
    ASSERT_TRUE(waitFor(10));
    std::lock_guard<std::mutex> lock(mutex);
    // waitFor is content with ten or more. The exact count rules out an event from the side
    // button, whose three pushes came before the quit.
    ASSERT_EQ(10u, events.size());
    for (size_t i = 0; i < 3; ++i) {
        // Each button has three events in a row, so the middle button's start at index 6 and CLOSE
        // follows at 9.
        const InputEvent* e = &events[3 * i];
        EXPECT_EQ(InputEvent::STYLUS_DOWN, e[0].type) << rows[i].name;
        EXPECT_EQ(rows[i].expected, e[0].button) << rows[i].name;
        EXPECT_EQ(InputEvent::STYLUS_MOVE, e[1].type) << rows[i].name;
        EXPECT_EQ(InputEvent::STYLUS_UP, e[2].type) << rows[i].name;
        EXPECT_EQ(rows[i].expected, e[2].button) << rows[i].name;
    }
    EXPECT_EQ(InputEvent::CLOSE, events[9].type);
}

TEST_F(WindowPresenterTest, PresentsFramesOfAnyFormat)
{
    // Nothing is compared here: the test passes if each call returns. The frame is freed at the
    // end of each round, so present must be done with its pixels when it returns.
    for (int depth : {12, 16, 24}) {
        std::unique_ptr<Bitmap> frame(Bitmap::createForDepth(240, 320, depth));
        presenter->present(*frame, GdiRect{0, 0, 240, 320});
        presenter->present(*frame, GdiRect{-10, -10, 1000, 1000}); // cut to the screen
    }
    // Here the rectangle is larger than the bitmap, so present must not read past the bitmap's 10
    // by 10 pixels.
    std::unique_ptr<Bitmap> small(Bitmap::createForDepth(10, 10, 16));
    presenter->present(*small, GdiRect{0, 0, 240, 320});
}

} // namespace
