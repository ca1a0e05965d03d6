// The intro screen headless: full screen with the fitting picture, layout and check-box font on small and large,
// portrait, landscape and square screens; the layout, picture and full screen following a turn of the screen; the
// check box ticked by stylus and keys and stored by "OK"; "OK" unticked storing nothing; a stored choice ending the
// program while the dialog is made.
#include "intro/IntroDialog.h"

#include "intro/IntroScreenFixture.h"
#include "platform/ui/ShellScreen.h"

namespace {

class IntroDialogTest : public IntroScreenFixture {
protected:
    void SetUp() override
    {
        IntroScreenFixture::SetUp();
        profile.setRegistryKey(u"Ostrel Vantly");
    }
    void TearDown() override
    {
        dialog.reset();
        IntroScreenFixture::TearDown();
    }
    void open()
    {
        dialog.reset(new IntroDialog(profile));
        ASSERT_TRUE(dialog->create());
        pump();
    }
    plat::WindowHandle ok() const { return dialog->item(IntroResources::ID_OK); }
    plat::WindowHandle checkBox() const { return dialog->item(IntroResources::ID_DONT_SHOW); }
    plat::WindowHandle picture() const { return dialog->item(IntroResources::ID_PICTURE); }
    plat::Bitmap* shownPicture() const
    {
        return (plat::Bitmap*)plat::sendMessage(picture(), plat::STATIC_GETIMAGE, plat::IMAGE_BITMAP, 0);
    }
    int checkBoxFontPixels() const
    {
        auto* font = (plat::GdiFont*)plat::getWindowFont(checkBox());
        return font ? font->emPixels() : 0;
    }
    bool ticked() const { return plat::sendMessage(checkBox(), plat::BUTTON_GETCHECK, 0, 0) == 1; }

    AppProfile profile{u"VantlyDlg"};
    std::unique_ptr<IntroDialog> dialog;
};

// Each screen: the picture's size names the bitmap shown (132: 240x246, 133: 320x167, 134: 480x500, 135: 640x334);
// the check box's font is Verdana at 9 pt on a screen taller than wide, else 8 pt, in pixels at the screen's density.
struct ScreenCase {
    const char* name;
    int width, height, dpi;
    int pictureWidth, pictureHeight;
    int fontPixels;
    // Whether "OK" sits beside the check box's row at the right (the landscape layout) rather than under the picture.
    bool landscapeLayout;
};

const ScreenCase SCREENS[] = {
    {"portrait_240x320", 240, 320, 96, 240, 246, 12, false},
    {"portrait_480x640", 480, 640, 192, 480, 500, 24, false},
    {"landscape_320x240", 320, 240, 96, 320, 167, 11, true},
    {"landscape_640x480", 640, 480, 192, 640, 334, 21, true},
    {"square_240x240", 240, 240, 96, 320, 167, 11, true},
};

class IntroDialogScreenTest : public IntroDialogTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(IntroDialogScreenTest, TheDialogFillsTheScreenWithTheFittingPictureAndLayout)
{
    const ScreenCase& c = GetParam();
    screen(c.width, c.height, c.dpi);
    open();
    const plat::GdiRect whole = placeOf(dialog->window());
    EXPECT_EQ((plat::GdiRect{0, 0, c.width, c.height}), whole);
    EXPECT_FALSE(plat::isTaskBarShown());
    EXPECT_FALSE(plat::isSipButtonShown());
    EXPECT_EQ(plat::DONE_BUTTON_HIDE, plat::doneButtonState(dialog->window()));
    EXPECT_EQ(dialog->window(), plat::getActiveWindow());
    const MWORD big = plat::sendMessage(dialog->window(), plat::MSG_GETICON, plat::ICON_BIG, 0);
    ASSERT_NE(0, big);
    EXPECT_EQ(big, plat::sendMessage(dialog->window(), plat::MSG_GETICON, plat::ICON_SMALL, 0));
    EXPECT_EQ(60, ((plat::Bitmap*)big)->width());
    EXPECT_EQ(0, dialog->orientation());
    EXPECT_FALSE(ticked());

    ASSERT_NE(nullptr, shownPicture());
    EXPECT_EQ(c.pictureWidth, shownPicture()->width());
    EXPECT_EQ(c.pictureHeight, shownPicture()->height());
    const plat::GdiRect pic = placeOf(picture());
    EXPECT_EQ(c.pictureWidth, pic.width());
    EXPECT_EQ(c.pictureHeight, pic.height());
    EXPECT_EQ(c.fontPixels, checkBoxFontPixels());
    EXPECT_NE(plat::getWindowFont(ok()), plat::getWindowFont(checkBox()));

    // Both on the screen, side by side; "OK" further right in the landscape layout (162 dialog units against 108,
    // where the check box is 89 wide).
    // A square screen gets the landscape layout and picture, made for screens wider than it.
    const plat::GdiRect button = placeOf(ok()), box = placeOf(checkBox());
    if (c.width != c.height) {
        EXPECT_LE(button.right, c.width);
        EXPECT_LE(button.bottom, c.height);
        EXPECT_LE(box.bottom, c.height);
    }
    EXPECT_GT(box.bottom, button.top);
    EXPECT_LT(box.right, button.left);
    if (c.landscapeLayout)
        EXPECT_GT(button.left, box.width() * 3 / 2);
    else
        EXPECT_LT(button.left, box.width() * 3 / 2);
    saveScreen(c.name);
    // Painting again shows the same picture: it is loaded once, not on every paint.
    plat::Bitmap* first = shownPicture();
    plat::invalidateWindow(dialog->window());
    pump();
    EXPECT_EQ(first, shownPicture());

    // The picture's ground at its top-left corner, its band along the bottom, the dialog's white below and the box.
    EXPECT_EQ(BLUE, pixel(pic.left + 3, pic.top + 3));
    EXPECT_EQ(ORANGE, pixel(centreX(pic), pic.bottom - 2));
    EXPECT_EQ(0xFFFFFFu, pixel(whole.right - 2, whole.bottom - 2));
    EXPECT_EQ(0u, pixel(box.left, centreY(box)));  // the box's frame
}

INSTANTIATE_TEST_SUITE_P(Screens, IntroDialogScreenTest, ::testing::ValuesIn(SCREENS),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// The shell turns the screen and sizes the full-screen dialog to it: the controls move to the landscape layout, full
// screen is applied again, the landscape picture is shown; the check box keeps the font chosen at the start.
TEST_F(IntroDialogTest, TurningTheScreenMovesTheControlsAndShowsTheLandscapePicture)
{
    open();
    const plat::GdiRect portraitBox = placeOf(checkBox()), portraitOk = placeOf(ok());
    // Something shows the task bar meanwhile.
    plat::shellFullScreen(dialog->window(), plat::FULLSCREEN_SHOWTASKBAR);
    screen(320, 240, 96);
    plat::moveWindow(dialog->window(), 0, 0, 320, 240, true);
    pump();
    EXPECT_EQ(-1, dialog->orientation());
    EXPECT_FALSE(plat::isTaskBarShown());
    EXPECT_EQ((plat::GdiRect{0, 0, 320, 240}), placeOf(dialog->window()));
    const plat::GdiRect box = placeOf(checkBox()), button = placeOf(ok());
    EXPECT_LT(box.top, portraitBox.top);
    EXPECT_EQ(portraitBox.left, box.left);
    EXPECT_LT(button.top, portraitOk.top);
    EXPECT_GT(button.left, portraitOk.left);
    ASSERT_NE(nullptr, shownPicture());
    EXPECT_EQ(320, shownPicture()->width());
    EXPECT_EQ(12, checkBoxFontPixels());
    saveScreen("turned_320x240");
    EXPECT_EQ(BLUE, pixel(placeOf(picture()).left + 3, placeOf(picture()).top + 3));
    EXPECT_EQ(ORANGE, pixel(160, placeOf(picture()).bottom - 2));

    // And back: the portrait layout and picture again.
    screen(240, 320, 96);
    plat::moveWindow(dialog->window(), 0, 0, 240, 320, true);
    pump();
    EXPECT_EQ(1, dialog->orientation());
    EXPECT_EQ(portraitBox, placeOf(checkBox()));
    EXPECT_EQ(240, shownPicture()->width());
}

// Ticked by the stylus, unticked and ticked again by the space key, then "OK": the choice is stored and the program
// ends; the screen shows the tick before.
TEST_F(IntroDialogTest, OkWithTheBoxTickedStoresTheChoiceAndEndsTheProgram)
{
    open();
    const plat::GdiRect box = placeOf(checkBox());
    tap(box.left + 4, centreY(box));
    EXPECT_TRUE(ticked());
    pressKey(plat::KEY_SPACE);
    EXPECT_FALSE(ticked());
    pressKey(plat::KEY_SPACE);
    EXPECT_TRUE(ticked());
    saveScreen("ticked");
    int ink = 0;
    for (int y = box.top + 3; y < box.bottom - 3; y++)
        for (int x = box.left + 3; x < box.left + box.height() - 3; x++)
            ink += pixel(x, y) == 0u;
    EXPECT_GT(ink, 0) << "the tick";
    EXPECT_TRUE(plat::recordedProcessExits().empty());
    EXPECT_TRUE(registry().empty());

    const plat::GdiRect button = placeOf(ok());
    tap(centreX(button), centreY(button));
    EXPECT_EQ(std::vector<int>{0}, plat::recordedProcessExits());
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Ostrel Vantly\\VantlyDlg\\SETTINGS\tDontShow\t4\t1\n", registry());
    // The process ends without closing the dialog first.
    EXPECT_TRUE(plat::isWindow(dialog->window()));
}

TEST_F(IntroDialogTest, OkWithTheBoxUntickedStoresNothing)
{
    open();
    const plat::GdiRect button = placeOf(ok());
    tap(centreX(button), centreY(button));
    EXPECT_EQ(std::vector<int>{0}, plat::recordedProcessExits());
    EXPECT_TRUE(registry().empty());
}

// The choice may have been stored since the program looked: the dialog ends the program before it goes full screen.
TEST_F(IntroDialogTest, AChoiceStoredMeanwhileEndsTheProgramWhileTheDialogIsMade)
{
    storeDontShow(1);
    open();
    EXPECT_EQ(std::vector<int>{0}, plat::recordedProcessExits());
    EXPECT_TRUE(plat::isTaskBarShown());
}

} // namespace
