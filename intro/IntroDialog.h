// The intro screen: the picture, "OK" and the "Don't show again" check box over the whole screen, laid out anew and
// shown with the fitting picture whenever the screen turns.
#pragma once

#include <map>
#include <memory>

#include "intro/AppProfile.h"
#include "intro/DialogWindow.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/GdiFont.h"

class IntroDialog : public DialogWindow {
public:
    // The registry section and value that keep the user's choice.
    static const MCHAR* const SECTION;
    static const MCHAR* const DONT_SHOW;

    explicit IntroDialog(const AppProfile& profile);
    ~IntroDialog() override;

    // 1 portrait (screen taller than wide), -1 landscape, 0 square or not yet known.
    int orientation() const { return orientation_; }

protected:
    bool onInitDialog() override;
    void doDataExchange(bool save) override;
    void onSize(int width, int height) override;
    void onCommand(int id, int code) override;
    void onPaint(plat::DeviceContext& dc, const plat::GdiRect& paint) override;

private:
    void onOk1000();
    void enterFullScreen();
    // The picture of that id, loaded once and kept while the dialog lives.
    plat::Bitmap* picture(int id);

    const AppProfile& profile_;
    std::unique_ptr<plat::Bitmap> icon_;
    int dontShow_ = 0;
    plat::WindowHandle checkBox_ = 0;
    plat::WindowHandle picture_ = 0;
    int orientation_ = 0;
    std::unique_ptr<plat::GdiFont> checkBoxFont_;
    std::map<int, std::unique_ptr<plat::Bitmap>> pictures_;
};
