// Test fixture base for the intro program: a temporary device root with its registry, an emulated screen of the
// size a test asks for, process ends recorded instead of made, and the user's taps and keys as they arrive.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "intro/IntroDialog.h"
#include "intro/IntroResources.h"
#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "platform/os/ProcessExit.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "support/DeviceRootScope.h"

class IntroScreenFixture : public ::testing::Test {
protected:
    static constexpr plat::ColorRef BLUE = 0x794E1F;    // the picture's ground
    static constexpr plat::ColorRef ORANGE = 0x288CF2;  // its band along the bottom

    void SetUp() override
    {
        plat::resetWindowSystem();
        plat::TestClock::set(1700000000000LL, 1000000);
        screen(240, 320, 96);
        plat::setProcessExitsRecordedOnly(true);
        plat::clearRecordedProcessExits();
    }
    void TearDown() override
    {
        plat::resetWindowSystem();
        plat::setProcessExitsRecordedOnly(false);
        plat::clearRecordedProcessExits();
        plat::TestClock::clear();
    }

    static void screen(int width, int height, int dpi)
    {
        plat::Display::reset(plat::DisplayConfig{width, height, 24, dpi});
    }
    static plat::ColorRef pixel(int x, int y)
    {
        plat::Bitmap& fb = plat::Display::get().framebuffer();
        return fb.toColorRef(fb.rawPixel(x, y));
    }
    static void pump() { plat::pumpUntilIdle(); }
    static void tap(int x, int y)
    {
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, x, y);
        plat::injectStylus(plat::InputEvent::STYLUS_UP, x, y);
        pump();
    }
    static void pressKey(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }
    // The control's rectangle on the screen.
    static plat::GdiRect placeOf(plat::WindowHandle control)
    {
        plat::GdiRect r = {0, 0, 0, 0};
        plat::getWindowRect(control, r);
        return r;
    }
    static int centreX(const plat::GdiRect& r) { return (r.left + r.right) / 2; }
    static int centreY(const plat::GdiRect& r) { return (r.top + r.bottom) / 2; }
    // Saves the screen as a PNG below the device root (or in the folder OSTREL_INTRO_PNG_DIR names) for a look.
    void saveScreen(const std::string& name)
    {
        const char* folder = getenv("OSTREL_INTRO_PNG_DIR");
        const std::string path = (folder && *folder ? std::string(folder) : root.path()) + "/" + name + ".png";
        ASSERT_TRUE(plat::Display::get().savePng(path)) << path;
    }
    std::string registry() const { return root.read("registry.txt"); }
    void storeDontShow(int value)
    {
        root.write("registry.txt", "HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\VantlyDlg\\SETTINGS\tDontShow\t4\t" +
                                       std::to_string(value) + "\n");
    }

    DeviceRootScope root;
};
