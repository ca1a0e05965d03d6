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

class WindowPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Software drawing only: the off-screen driver's GL libraries keep memory that the leak check would report.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_VIDEO_EGL_DRIVER", "none", 1);
        presenter.reset(WindowPresenter::open(240, 320, "test"));
        if (!presenter)
            GTEST_SKIP() << "no off-screen video driver";
        presenter->setInputHandler([this](const InputEvent& e) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(e);
            arrived.notify_all();
        });
    }

    // Waits (bounded) until n events have arrived.
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= n; });
    }

    static void push(SDL_Event e)
    {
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
    push(mouse(SDL_QUIT));
    ASSERT_TRUE(waitFor(4));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(InputEvent::STYLUS_DOWN, events[0].type);
    EXPECT_EQ(InputEvent::STYLUS_MOVE, events[1].type);
    EXPECT_EQ(InputEvent::STYLUS_UP, events[2].type);
    EXPECT_EQ(InputEvent::CLOSE, events[3].type);
}

TEST_F(WindowPresenterTest, PresentsFramesOfAnyFormat)
{
    for (int depth : {12, 16, 24}) {
        std::unique_ptr<Bitmap> frame(Bitmap::createForDepth(240, 320, depth));
        presenter->present(*frame, GdiRect{0, 0, 240, 320});
        presenter->present(*frame, GdiRect{-10, -10, 1000, 1000}); // cut to the screen
    }
    std::unique_ptr<Bitmap> small(Bitmap::createForDepth(10, 10, 16));
    presenter->present(*small, GdiRect{0, 0, 240, 320});
}

} // namespace
