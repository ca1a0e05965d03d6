// The screen: size and depth from the device description, screen contexts, presenting and saving as PNG.
#include "platform/display/Display.h"
#include "platform/display/HeadlessPresenter.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Clock.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

using namespace plat;

namespace {

// Takes the screen from its description file through drawing and presenting to a saved PNG and the
// timed end of a run. The tests share one process-wide Display: the first-use test sets the device
// root and environment before calling get, and later tests install their own display with reset.
// Drawing goes through a screen context into the framebuffer, which the tests read back directly,
// through the context or from the file. The message queue, test clock and environment are shared
// as well, so the tests that use the clock or the run time put them back.
TEST(DisplayConfigTest, DefaultsWhenTheDescriptionIsMissingOrWrong)
{
    struct Case {
        const char* name;
        const char* text; // null: no description file
        DisplayConfig expected;
    };
    // Each value falls back by itself: in the last row a number too large, a negative one, a depth
    // of 32 and a word each give that field's default. The handset row shows that a comment line
    // and spaces around the equals sign are accepted.
    const Case cases[] = {
        {"missing", nullptr, {480, 640, 16, 192}},
        {"handset", "# handset\nscreenWidth = 240\nscreenHeight=320\nscreenDepth=24\nscreenDpi=96\n", {240, 320, 24, 96}},
        {"out-of-range", "screenWidth=999999999999\nscreenHeight=-5\nscreenDepth=32\nscreenDpi=x\n", {480, 640, 16, 192}},
    };
    TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string file = std::string(k.name) + ".ini";
        if (k.text)
            dir.write(file, k.text);
        DisplayConfig c = DisplayConfig::load(dir.file(file));
        EXPECT_EQ(k.expected.width, c.width);
        EXPECT_EQ(k.expected.height, c.height);
        EXPECT_EQ(k.expected.depth, c.depth);
        EXPECT_EQ(k.expected.dpi, c.dpi);
    }
}

TEST(DisplayTest, FirstUseReadsTheDeviceDescription)
{
    TempDir dir;
    dir.write("device.ini", "screenWidth=200\nscreenHeight=100\nscreenDepth=12\n");
    setDeviceRoot(dir.path());
    setenv("OSTREL_DISPLAY", "headless", 1);
    // The device root and the environment must be set before this call, since it is the one that
    // reads them.
    Display& d = Display::get();
    EXPECT_EQ(200, d.width());
    EXPECT_EQ(100, d.height());
    EXPECT_EQ(12, d.depth());
    EXPECT_EQ(12, d.framebuffer().depth());
    EXPECT_STREQ("headless", d.presenter().name());
    setDeviceRoot("");
}

TEST(DisplayTest, ScreenContextDrawsIntoTheFramebufferAndPresents)
{
    HeadlessPresenter* p = new HeadlessPresenter();
    Display& d = Display::reset(DisplayConfig{64, 48, 24, 96}, p);
    std::unique_ptr<DeviceContext> dc(d.createScreenContext());
    // Colours here carry red in the lowest byte, while a raw 24-bit pixel has it in the highest,
    // so 0x0000FF reads back as 0xFF0000.
    Brush red(0x0000FF);
    dc->fillRect(GdiRect{0, 0, 10, 10}, &red);
    EXPECT_EQ(0xFF0000u, d.framebuffer().rawPixel(9, 9));
    d.present(GdiRect{0, 0, 10, 10});
    EXPECT_EQ(1, p->presentCount());
    EXPECT_EQ((GdiRect{0, 0, 10, 10}), p->lastChanged());
}

TEST(DisplayTest, SavesTheFramebufferAsPng)
{
    for (int depth : {12, 16, 24}) {
        Display& d = Display::reset(DisplayConfig{8, 4, depth, 96});
        std::unique_ptr<DeviceContext> dc(d.createScreenContext());
        dc->setPixel(3, 2, 0x0080FF); // red FF, green 80
        TempDir dir;
        ASSERT_TRUE(d.savePng(dir.file("screen.png")));
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, dir.file("screen.png").c_str()));
        // Set after the header is read, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which sizes the buffer by this format.
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> px(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
        EXPECT_EQ(8u, image.width);
        EXPECT_EQ(4u, image.height);
        // At 12 and 16 bits the framebuffer may not hold green 80 exactly, so the file is compared
        // with the colour read back from the screen, not with the one drawn.
        ColorRef c = dc->getPixel(3, 2);
        // Rows are packed without padding, three bytes a pixel: (3, 2) starts at byte (2 x 8 + 3)
        // x 3 = 57.
        const png_byte* p = px.data() + (2 * 8 + 3) * 3;
        EXPECT_EQ(colorRefRed(c), p[0]) << depth;
        EXPECT_EQ(colorRefGreen(c), p[1]) << depth;
        EXPECT_EQ(colorRefBlue(c), p[2]) << depth;
        EXPECT_GE(p[0], 0xF0);
        EXPECT_EQ(0, px[0]);
    }
}

TEST(DisplayTest, SavingToAFolderThatIsMissingFails)
{
    Display& d = Display::reset(DisplayConfig{8, 4, 16, 96});
    EXPECT_FALSE(d.savePng("/nonexistent-folder/x/screen.png"));
}

TEST(DisplayTest, ARunWithAnEndSavesTheScreenThenQuits)
{
    resetWindowSystem();
    // The clock is put under the test's control before the end is set, so the 3 seconds pass only
    // through advance.
    TestClock::set(1000000, 5000);
    Display& d = Display::reset(DisplayConfig{8, 4, 24, 96});
    std::unique_ptr<DeviceContext> dc(d.createScreenContext());
    TempDir dir;
    const std::string shot = dir.file("end.png");
    Display::endRunAfter(3, shot);

    // Before the end the loop goes on as usual.
    ASSERT_TRUE(postMessage(0, MSG_APP + 1, 0, 0));
    Message m;
    ASSERT_EQ(1, getMessage(m, 0));
    EXPECT_EQ(MSG_APP + 1, m.message);
    // One millisecond short of the end: no message may be waiting and no picture written yet.
    TestClock::advance(2999);
    EXPECT_EQ(0, peekMessage(m, 0, PEEK_REMOVE));
    EXPECT_FALSE(std::ifstream(shot).good());

    // Drawn just before the end, so the saved screen is the last one.
    dc->setPixel(5, 1, 0x00FF00);
    // getMessage waits on an empty queue, so another thread has to bring the end about. It moves
    // the clock before waking the loop; the other way round the loop could look at the old time
    // and go back to waiting.
    std::thread driver([] {
        TestClock::advance(1);
        wakeMessageLoop();
    });
    // Zero is getMessage's answer for the quit message; other messages give 1.
    EXPECT_EQ(0, getMessage(m, 0));
    driver.join();
    EXPECT_EQ(MSG_QUIT, m.message);
    EXPECT_EQ(0u, m.wParam);

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> px(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
    const png_byte* p = px.data() + (1 * 8 + 5) * 3;
    EXPECT_EQ(0, p[0]);
    EXPECT_EQ(0xFF, p[1]);

    // The end comes once: a later loop runs on.
    ASSERT_TRUE(postMessage(0, MSG_APP + 2, 0, 0));
    ASSERT_EQ(1, getMessage(m, 0));
    EXPECT_EQ(MSG_APP + 2, m.message);
    TestClock::clear();
    resetWindowSystem();
}

TEST(DisplayTest, RunSecondsAreTakenFromTheEnvironmentOnlyWhenUsable)
{
    struct Case {
        const char* value; // null: unset
        // Zero stands for no usable time. Whole numbers from 1 to 86400, a day, are taken; 10s is
        // refused as a whole, not read as 10, and a number too long for 64 bits gives 0, not the
        // limit.
        int seconds;
    };
    const Case cases[] = {
        {nullptr, 0}, {"", 0},      {"10", 10},   {"1", 1},     {"86400", 86400},
        {"0", 0},     {"-5", 0},    {"86401", 0}, {"10s", 0},   {"x", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value ? k.value : "unset");
        if (k.value)
            setenv("OSTREL_RUN_SECONDS", k.value, 1);
        else
            unsetenv("OSTREL_RUN_SECONDS");
        EXPECT_EQ(k.seconds, Display::askedRunSeconds());
    }
    // Keeps the last row's value from reaching code that runs later in the process.
    unsetenv("OSTREL_RUN_SECONDS");
}

} // namespace
