// The intro screen: the picture, "OK" and the "Don't show again" check box over the whole screen, laid out anew and
// shown with the fitting picture whenever the screen turns.
#include "intro/IntroDialog.h"

#include "intro/FullScreen.h"
#include "intro/IntroResources.h"
#include "platform/display/Display.h"
#include "platform/os/ProcessExit.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SoftInputPanel.h"

namespace {

// A picture larger than this each way is for the large screens.
const int LARGE_DIALOG = 500;

bool screenIsPortrait()
{
    plat::Display& screen = plat::Display::get();
    return screen.height() > screen.width();
}

} // namespace

const MCHAR* const IntroDialog::SECTION = u"SETTINGS";
const MCHAR* const IntroDialog::DONT_SHOW = u"DontShow";

IntroDialog::IntroDialog(const AppProfile& profile)
    : DialogWindow(IntroResources::dialog(IntroResources::DIALOG_PORTRAIT)), profile_(profile),
      icon_(IntroResources::loadBitmap(IntroResources::ICON_PROGRAM))
{
}

// The controls go before the pictures and the font they show.
IntroDialog::~IntroDialog() { destroy(); }

void IntroDialog::doDataExchange(bool save)
{
    exchangeCheck(save, IntroResources::ID_DONT_SHOW, dontShow_);
    exchangeControl(IntroResources::ID_DONT_SHOW, checkBox_);
    exchangeControl(IntroResources::ID_PICTURE, picture_);
}

bool IntroDialog::onInitDialog()
{
    DialogWindow::onInitDialog();
    dontShow_ = profile_.getInt(SECTION, DONT_SHOW, 0);
    if (dontShow_ != 0) {
        plat::exitProcess(0);
        return true;
    }
    enterFullScreen();
    auto doneButton = (plat::DoneButtonProc)plat::findShellEntry("aygshell.dll", "SHDoneButton");
    if (doneButton)
        doneButton(window(), plat::DONE_BUTTON_HIDE);
    plat::setForegroundWindow(window());
    plat::sendMessage(window(), plat::MSG_SETICON, plat::ICON_BIG, (MWORD)icon_.get());
    plat::sendMessage(window(), plat::MSG_SETICON, plat::ICON_SMALL, (MWORD)icon_.get());
    orientation_ = 0;

    plat::FontRequest request;
    request.face = u"Verdana";
    const int points = screenIsPortrait() ? 9 : 8;
    request.height = -(points * plat::Display::get().dpi() + 36) / 72;
    checkBoxFont_.reset(plat::GdiFont::create(request));
    if (checkBoxFont_)
        plat::sendMessage(checkBox_, plat::MSG_SETFONT, (MUWORD)checkBoxFont_.get(), 1);
    return true;
}

void IntroDialog::enterFullScreen()
{
    FullScreen::setFlags(window());
    FullScreen::sizeMainWindow(window());
}

void IntroDialog::onSize(int width, int height)
{
    plat::Display& screen = plat::Display::get();
    const bool portrait = screen.height() > screen.width();
    relayout(IntroResources::dialog(portrait ? IntroResources::DIALOG_PORTRAIT : IntroResources::DIALOG_LANDSCAPE));
    const int now = portrait ? 1 : screen.width() > screen.height() ? -1 : 0;
    if (now == orientation_)
        return;
    orientation_ = now;
    enterFullScreen();
}

void IntroDialog::onCommand(int id, int code)
{
    if (id == IntroResources::ID_OK && code == (int)plat::BUTTON_CLICKED)
        onOk1000();
}

void IntroDialog::onOk1000()
{
    updateData(true);
    // A failed write is not reported: the program ends all the same.
    if (dontShow_ != 0)
        profile_.writeInt(SECTION, DONT_SHOW, 1);
    plat::exitProcess(0);
}

void IntroDialog::onPaint(plat::DeviceContext& dc, const plat::GdiRect& paint)
{
    plat::GdiRect r = {0, 0, 0, 0};
    plat::getWindowRect(window(), r);
    const bool large = r.width() > LARGE_DIALOG || r.height() > LARGE_DIALOG;
    int id;
    if (screenIsPortrait())
        id = large ? IntroResources::BITMAP_PORTRAIT_LARGE : IntroResources::BITMAP_PORTRAIT;
    else
        id = large ? IntroResources::BITMAP_LANDSCAPE_LARGE : IntroResources::BITMAP_LANDSCAPE;
    // A picture that cannot be loaded leaves the control empty.
    plat::Bitmap* shown = picture(id);
    if ((plat::Bitmap*)plat::sendMessage(picture_, plat::STATIC_GETIMAGE, plat::IMAGE_BITMAP, 0) != shown)
        plat::sendMessage(picture_, plat::STATIC_SETIMAGE, plat::IMAGE_BITMAP, (MWORD)shown);
}

plat::Bitmap* IntroDialog::picture(int id)
{
    std::unique_ptr<plat::Bitmap>& kept = pictures_[id];
    if (!kept)
        kept.reset(IntroResources::loadBitmap(id));
    return kept.get();
}
