// The screen: size and depth from the device description, screen contexts, presenting and saving as PNG.
#include "platform/display/Display.h"
#include "platform/display/HeadlessPresenter.h"
#include "platform/fs/DevicePath.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "support/TempDir.h"

using namespace plat;

namespace {

TEST(DisplayConfigTest, DefaultsWhenTheDescriptionIsMissingOrWrong)
{
    TempDir dir;
    DisplayConfig c = DisplayConfig::load(dir.file("none.ini"));
    EXPECT_EQ(480, c.width);
    EXPECT_EQ(640, c.height);
    EXPECT_EQ(16, c.depth);
    EXPECT_EQ(192, c.dpi);

    dir.write("device.ini", "# handset\nscreenWidth = 240\nscreenHeight=320\nscreenDepth=24\nscreenDpi=96\n");
    c = DisplayConfig::load(dir.file("device.ini"));
    EXPECT_EQ(240, c.width);
    EXPECT_EQ(320, c.height);
    EXPECT_EQ(24, c.depth);
    EXPECT_EQ(96, c.dpi);

    dir.write("bad.ini", "screenWidth=999999999999\nscreenHeight=-5\nscreenDepth=32\nscreenDpi=x\n");
    c = DisplayConfig::load(dir.file("bad.ini"));
    EXPECT_EQ(480, c.width);
    EXPECT_EQ(640, c.height);
    EXPECT_EQ(16, c.depth);
    EXPECT_EQ(192, c.dpi);
}

TEST(DisplayTest, FirstUseReadsTheDeviceDescription)
{
    TempDir dir;
    dir.write("device.ini", "screenWidth=200\nscreenHeight=100\nscreenDepth=12\n");
    setDeviceRoot(dir.path());
    setenv("OSTREL_DISPLAY", "headless", 1);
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
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> px(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
        EXPECT_EQ(8u, image.width);
        EXPECT_EQ(4u, image.height);
        ColorRef c = dc->getPixel(3, 2);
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

} // namespace
