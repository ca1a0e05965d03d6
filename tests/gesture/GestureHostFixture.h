// Test fixture base for the gesture library: a host window on a fresh device root, the libraries loaded by name as a
// client loads them, the user's pen strokes as they arrive, the test clock, and the gesture messages the window got.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gesture/GestureExports.h"
#include "gesture/GestureGeometry.h"
#include "platform/os/Clock.h"
#include "platform/os/Library.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "support/DeviceRootScope.h"

// One gesture message as the window received it; points unpacked.
struct GestureMessage {
    plat::WindowHandle window;
    uint32_t message;
    uint32_t wParam;
    uint32_t lParam;
};

class GestureHostFixture : public ::testing::Test {
protected:
    static std::vector<GestureMessage>& received()
    {
        static std::vector<GestureMessage> messages;
        return messages;
    }
    static MWORD hostProc(plat::WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
    {
        if (m >= 1784 && m <= 1864)
            received().push_back({w, m, (uint32_t)wp, (uint32_t)lp});
        return plat::defaultWindowProc(w, m, wp, lp);
    }

    void SetUp() override
    {
        plat::resetWindowSystem();
        plat::TestClock::set(1700000000000LL, 1000000);
        received().clear();
        plat::WindowClass cls;
        cls.name = u"GestureHost";
        cls.proc = hostProc;
        ASSERT_TRUE(plat::registerWindowClass(cls));
        // The client's main window: 240 x 300 at (0, 20) on the screen.
        host = plat::createWindow(u"GestureHost", u"", plat::WINDOW_VISIBLE, 0, 20, 240, 300, 0, 0);
        ASSERT_NE(0u, host);
    }
    void TearDown() override
    {
        unload();
        plat::resetWindowSystem();
        plat::TestClock::clear();
    }

    // Puts the shared objects where a bare library name is looked for.
    // strokeLibrary: the built stroke library to stage under its name, or null for none.
    void stageLibraries(const char* strokeLibrary)
    {
        stage(OSTREL_GESTURE_LIBRARY, "libDravikGesture2.so");
        if (strokeLibrary)
            stage(strokeLibrary, "libDravikStroke.so");
    }
    void stage(const std::string& built, const std::string& name)
    {
        const std::string staged = root.file(name);
        if (!std::filesystem::is_symlink(staged))
            std::filesystem::create_symlink(built, staged);
    }
    // Loads the gesture library by name and looks its entry points up, as the client does.
    void load(const char* strokeLibrary = OSTREL_STROKE_LIBRARY)
    {
        stageLibraries(strokeLibrary);
        library = plat::loadLibrary(u"DravikGesture2.dll");
        ASSERT_NE(0u, library);
        init = (GestureInitEntry)plat::findLibrarySymbol(library, "DravikScreenGestureInit");
        deinit = (GestureDeinitEntry)plat::findLibrarySymbol(library, "DravikScreenGestureDeinit");
        enable = (GestureEnableEntry)plat::findLibrarySymbol(library, "DravikScreenGestureEnable");
        recognize = (GestureRecognizeEntry)plat::findLibrarySymbol(library, "DravikScreenGestureRecognize");
        ASSERT_TRUE(init && deinit && enable && recognize);
    }
    // Loads, initialises with (host, mode, 1) and enables, as the client does.
    void start(int mode = 1)
    {
        load();
        ASSERT_EQ(0, init(host, mode, 1));
        enable(1);
    }
    void unload()
    {
        if (!library)
            return;
        deinit();
        plat::freeLibrary(library);
        library = 0;
    }
    // A tuning value of the library in the registry.
    void storeSetting(const std::string& name, uint32_t value)
    {
        settings += "HKEY_LOCAL_MACHINE\\Software\\Dravik\\DravikGesture\t" + name + "\t4\t" + std::to_string(value) +
                    "\n";
        root.write("registry.txt", settings);
    }

    // The pen on the screen: each event arrives stepMs after the one before and is dispatched at once.
    static void penDown(int x, int y)
    {
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, x, y);
        plat::pumpUntilIdle();
    }
    static void penMove(int x, int y, int stepMs = 10)
    {
        plat::TestClock::advance(stepMs);
        plat::pumpUntilIdle();
        plat::injectStylus(plat::InputEvent::STYLUS_MOVE, x, y);
        plat::pumpUntilIdle();
    }
    static void penUp(int x, int y, int stepMs = 10)
    {
        plat::TestClock::advance(stepMs);
        plat::pumpUntilIdle();
        plat::injectStylus(plat::InputEvent::STYLUS_UP, x, y);
        plat::pumpUntilIdle();
    }
    // A whole stroke through screen points.
    static void stroke(const std::vector<plat::GdiPoint>& points, int stepMs = 10)
    {
        penDown(points.front().x, points.front().y);
        for (size_t i = 1; i < points.size(); ++i)
            penMove(points[i].x, points[i].y, stepMs);
        penUp(points.back().x, points.back().y, stepMs);
    }
    // count points from (x, y) on, each (dx, dy) from the one before.
    static std::vector<plat::GdiPoint> line(int x, int y, int dx, int dy, int count)
    {
        std::vector<plat::GdiPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back({x + i * dx, y + i * dy});
        return points;
    }
    // Lets the test clock run on by ms, dispatching whatever falls due.
    static void wait(int ms)
    {
        for (int i = 0; i < ms; i += 10) {
            plat::TestClock::advance(std::min(10, ms - i));
            plat::pumpUntilIdle();
        }
    }
    static uint32_t packed(int x, int y) { return GestureGeometry::pack(x, y); }

    DeviceRootScope root;
    plat::WindowHandle host = 0;
    MUWORD library = 0;
    GestureInitEntry init = nullptr;
    GestureDeinitEntry deinit = nullptr;
    GestureEnableEntry enable = nullptr;
    GestureRecognizeEntry recognize = nullptr;
    std::string settings;
};
