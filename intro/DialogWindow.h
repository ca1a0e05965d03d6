// The base of an application dialog: a pop-up window laid out from a template in dialog units, its controls, the
// exchange between controls and members, the relayout after another template, and the modal loop.
#pragma once

#include <memory>

#include "intro/DialogTemplate.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/ui/WindowSystem.h"

class DialogWindow {
public:
    // The commands of Return and Escape when no focused push button takes Return; the first is also the result of a
    // dialog answered with it, the second that of a dialog closed instead of answered.
    static constexpr int RESULT_OK = 1;
    static constexpr int RESULT_CANCEL = 2;

    explicit DialogWindow(const DialogTemplate& layout)
        : layout_(layout), background_(plat::getSysColor(plat::SYSCOLOR_WINDOW))
    {
    }
    virtual ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Makes the dialog window and the template's controls, then runs onInitDialog; false when the window cannot be
    // made or the dialog already has one.
    bool create();
    // create, then dispatches messages until endDialog, a close of the dialog (RESULT_CANCEL) or a quit message;
    // answers the endDialog result (-1 when the dialog could not be made, 0 after a quit message). As a dialog does,
    // Return clicks the focused push button (else commands RESULT_OK) and Escape commands RESULT_CANCEL.
    int doModal();
    // Ends the modal loop with the result.
    void endDialog(int result);
    void destroy();

    plat::WindowHandle window() const { return window_; }
    // The child control of that id, 0 when there is none.
    plat::WindowHandle item(int id) const;
    // A rectangle of the template in pixels: a dialog unit is a quarter of the dialog font's average character width
    // across and an eighth of its height down.
    plat::GdiRect toPixels(int x, int y, int width, int height) const;
    // Moves every control of the template that the dialog has to the template's place; false when the dialog lacks
    // one of them (the others are moved all the same).
    bool relayout(const DialogTemplate& layout);
    // Transfers the members into the controls (save false) or the controls into the members (save true).
    bool updateData(bool save);

protected:
    // Transfers the members into the controls; answers whether the framework should give the focus away.
    virtual bool onInitDialog();
    // Names each member's control through the exchange helpers below.
    virtual void doDataExchange(bool save) {}
    virtual void onSize(int width, int height) {}
    virtual void onCommand(int id, int code) {}
    // Paints over the dialog's background; paint's update rectangle is in client coordinates.
    virtual void onPaint(plat::DeviceContext& dc, const plat::GdiRect& paint) {}

    // A check box's tick and an int member (0 or 1).
    void exchangeCheck(bool save, int id, int& value);
    // The control's handle into a member.
    void exchangeControl(int id, plat::WindowHandle& control);

private:
    static MWORD proc(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
    MWORD handle(uint32_t message, MUWORD wParam, MWORD lParam);
    // Return and Escape pressed in the dialog, turned into its commands; false for any other message.
    bool dialogKey(const plat::Message& m);
    // Whether the window is the dialog or one of its controls.
    bool inDialog(plat::WindowHandle window) const;
    void paint();

    const DialogTemplate& layout_;
    plat::WindowHandle window_ = 0;
    std::unique_ptr<plat::GdiFont> font_;
    plat::Brush background_;
    int baseX_ = 4;
    int baseY_ = 8;
    bool ended_ = false;
    int result_ = 0;
};
