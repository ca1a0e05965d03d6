// Inside the window manager: the procedures of the system's control classes and what their painting shares.
#pragma once

#include <string>

#include "platform/gdi/Brush.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

namespace plat {
namespace win {

MWORD editProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
MWORD buttonProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
MWORD listBoxProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
MWORD staticProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
MWORD sipProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
void resetEdits();
void resetButtons();
void resetListBoxes();
void resetStatics();
void resetSoftInputPanel();
void resetShellScreen();

// The window's text as a string.
std::u16string windowText(WindowHandle window);
// Stores the window's text without the control's own set-text handling.
void storeWindowText(WindowHandle window, const std::u16string& text);

// A control's paint: the context with the control's font, and the brush the parent chose for it (asked with the
// control-colour message, the context's text colour preset to textColor) or a brush of the system colour. No context
// when the parent took the control away while it answered.
class ControlPaint {
public:
    ControlPaint(WindowHandle window, uint32_t colorMessage, int backgroundColor, int textColor);
    ~ControlPaint();
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;

    DeviceContext* dc() const { return dc_; }
    const Brush* brush() const { return brush_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Fills the whole control with the brush.
    void fillBackground();
    void fill(const GdiRect& r, ColorRef color);
    void frame(const GdiRect& r, ColorRef topLeft, ColorRef bottomRight);
    // A control with the border style gets a one-pixel shadow frame; true when it has one.
    bool frameBorder();
    int textWidth(const std::u16string& text, int length) const;
    int textHeight() const;

private:
    // Hands the context back and ends the paint.
    void end();

    WindowHandle window_;
    DeviceContext* dc_;
    Brush own_;
    const Brush* brush_;
    int width_ = 0;
    int height_ = 0;
};

// Sends the notification code to the control's parent as a command.
void notifyParent(WindowHandle window, uint32_t code);
// Gives a tapped control the focus; false when the window that lost it took the control away meanwhile, whose
// state is gone then.
bool takeFocus(WindowHandle window);

} // namespace win
} // namespace plat
