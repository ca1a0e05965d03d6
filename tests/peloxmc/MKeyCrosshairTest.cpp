// test-labels: threads
// The keypad map's crosshair on the screen over the map panel: the square with its four ticks, the 3-D arrow, and
// the thicker lines of a high-resolution screen; each line black with a white outline, the middle left open.
#include "peloxmc/MKeyCrosshair.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "mawt/Graphics.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MKeyFactory.h"
#include "support/FilledBox.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"

namespace {

using testwidgets::FilledBox;

// The keypad classes as the skin names them, and the dark box.
class KeypadClasses : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.equals(u"test.keypad.FilledBox"))
            return new FilledBox;
        return MKeyFactory::create(className);
    }
};

// A 40 x 40 crosshair at (80, 60) in the panel's skin, and a second one at (20, 60) with a skin of its own for a
// high-resolution screen, both over a dark grey box.
const char* const CROSSHAIR_SKIN =
    "C_DARK=test.keypad,FilledBox,darkgrey,0,0,2\nR_DARK=10,50,120,60\n"
    "C_CROSSHAIR=com.tarnwell.peloxmc,MKeyCrosshair,#none,0,0,3\nR_CROSSHAIR=80,60,40,40\n"
    "C_CROSSHAIR_HD=com.tarnwell.peloxmc,MKeyCrosshair,crosshairhd,0,0,3\nR_CROSSHAIR_HD=20,60,40,40\n";

class MKeyCrosshairTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        extendSkin(CROSSHAIR_SKIN);
        root.write("app/skins/test/crosshairhd.prop", "IMAGE=mappanel\nSCREEN_DPI=200\n");
        root.write("app/skins/test/darkgrey.prop", "IMAGE=mappanel\nR_BGCOL=0,64,64,64\n");
        openApp();
        app->registerFactory(&classes, true);
        openPanel();
        panel->lock();
        plain = dynamic_cast<MKeyCrosshair*>(mapPanel->findCreatedChild(String(u"CROSSHAIR"), true));
        highResolution = dynamic_cast<MKeyCrosshair*>(mapPanel->findCreatedChild(String(u"CROSSHAIR_HD"), true));
        for (const char16_t* name : {u"DARK", u"CROSSHAIR", u"CROSSHAIR_HD"})
            if (MWTComponent* made = mapPanel->findCreatedChild(String(name), true))
                made->setVisible(true);
        panel->unlock();
        show();
    }
    void TearDown() override
    {
        closePanel();
        if (app)
            app->registerFactory(&classes, false);
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    static bool isBlack(uint32_t c) { return (c >> 16 & 0xFF) < 0x40 && (c >> 8 & 0xFF) < 0x40 && (c & 0xFF) < 0x40; }
    static bool isWhite(uint32_t c) { return (c >> 16 & 0xFF) > 0xF0 && (c >> 8 & 0xFF) > 0xF0 && (c & 0xFF) > 0xF0; }
    // Black pixels of the panel's row y from x0 up to x1.
    int blackInRow(int y, int x0, int x1)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += isBlack(colourAt(x, y));
        return n;
    }
    int whiteInRow(int y, int x0, int x1)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += isWhite(colourAt(x, y));
        return n;
    }

    KeypadClasses classes;
    MKeyCrosshair* plain = nullptr;
    MKeyCrosshair* highResolution = nullptr;
};

TEST_F(MKeyCrosshairTest, TheSkinMakesBothAndOnlyTheSecondHasTheHighResolution)
{
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, highResolution);
    EXPECT_FALSE(plain->isHighResolution());
    EXPECT_TRUE(highResolution->isHighResolution());
    EXPECT_EQ(MKeyCrosshair::STYLE_PLAIN, plain->getStyle());
}

TEST_F(MKeyCrosshairTest, ThePlainMarkIsASquareWithFourTicksAndAnOpenMiddle)
{
    ASSERT_NE(nullptr, plain);
    const uint32_t map = colourAt(70, 52);
    ASSERT_FALSE(isBlack(map));
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MKEYCROSSHAIR_PNG", root.file("mkeycrosshair.png")));
    // The crosshair spans x 80..119, y 60..99; its square's sides lie 3 pixels inside.
    EXPECT_EQ(1, blackInRow(60 + 10, 80, 88)) << "the square's left side, one pixel wide";
    EXPECT_GT(whiteInRow(60 + 10, 80, 88), 0) << "its white outline";
    EXPECT_EQ(1, blackInRow(60 + 10, 112, 120)) << "the square's right side";
    EXPECT_TRUE(isBlack(colourAt(80 + 20, 60 + 3))) << "the square's top side";
    EXPECT_TRUE(isBlack(colourAt(80 + 1, 60 + 20))) << "the left tick";
    EXPECT_TRUE(isBlack(colourAt(80 + 38, 60 + 20))) << "the right tick";
    EXPECT_TRUE(isBlack(colourAt(80 + 20, 60 + 1))) << "the top tick";
    EXPECT_TRUE(isBlack(colourAt(80 + 20, 60 + 38))) << "the bottom tick";
    EXPECT_EQ(map, colourAt(80 + 20, 60 + 20)) << "the open middle shows the map";
    EXPECT_EQ(map, colourAt(80 + 10, 60 + 10)) << "inside the square";
}

TEST_F(MKeyCrosshairTest, TheThreeDimensionalMarkIsAnArrowWithSideTicks)
{
    ASSERT_NE(nullptr, plain);
    const uint32_t map = colourAt(70, 52);
    panel->lock();
    plain->setStyle(MKeyCrosshair::STYLE_3D);
    panel->unlock();
    plain->repaint();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MKEYCROSSHAIR_3D_PNG", root.file("mkeycrosshair-3d.png")));
    EXPECT_EQ(0, blackInRow(60 + 10, 80, 88)) << "no square";
    EXPECT_TRUE(isBlack(colourAt(80 + 7, 60 + 20))) << "the left tick, from 4 to 10";
    EXPECT_TRUE(isBlack(colourAt(80 + 33, 60 + 20))) << "the right tick, from 30 to 36";
    EXPECT_EQ(map, colourAt(80 + 1, 60 + 20)) << "the ticks start 4 pixels inside";
    // The long sides run from the top middle (20, 0) to (15, 36) and (25, 36): at row 18 half way.
    EXPECT_GT(blackInRow(60 + 18, 80 + 16, 80 + 20), 0) << "the left long side";
    EXPECT_GT(blackInRow(60 + 18, 80 + 21, 80 + 25), 0) << "the right long side";
    EXPECT_EQ(map, colourAt(80 + 20, 60 + 18)) << "between the sides";
    // The short sides meet the long ones at the bottom from (20, 30).
    EXPECT_TRUE(isBlack(colourAt(80 + 20, 60 + 30))) << "the short sides' top";
}

TEST_F(MKeyCrosshairTest, AHighResolutionScreenGetsTheThickerLines)
{
    ASSERT_NE(nullptr, highResolution);
    // The second crosshair spans x 20..59: its square's left side is two pixels wide under a wider outline.
    EXPECT_EQ(2, blackInRow(60 + 10, 20, 28));
    EXPECT_EQ(1, blackInRow(60 + 10, 80, 88)) << "the plain one beside it";
    EXPECT_GT(whiteInRow(60 + 10, 20, 28), whiteInRow(60 + 10, 80, 88));
}

} // namespace
