// The system's push button ("BUTTON"): pressed by the stylus or the space key, a click told to the parent.
#include "platform/ui/ControlStates.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"

namespace plat {
namespace win {

namespace {

struct ButtonState {
    bool pressed = false;
    bool tracking = false;
};

ControlStates<ButtonState>& buttons()
{
    static auto* table = new ControlStates<ButtonState>;
    return *table;
}

void setPressed(WindowHandle window, ButtonState& b, bool pressed)
{
    if (b.pressed == pressed)
        return;
    b.pressed = pressed;
    invalidateRect(window, nullptr);
}

bool inside(WindowHandle window, MWORD lParam)
{
    GdiRect r = {0, 0, 0, 0};
    getClientRect(window, r);
    int x = signedLoWord(lParam), y = signedHiWord(lParam);
    return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

void paint(WindowHandle window, const ButtonState& b)
{
    ControlPaint p(window, MSG_CTLCOLORBTN, SYSCOLOR_BTNFACE, SYSCOLOR_BTNTEXT);
    if (!p.dc())
        return;
    p.fillBackground();
    ColorRef light = getSysColor(SYSCOLOR_BTNHIGHLIGHT), dark = getSysColor(SYSCOLOR_BTNSHADOW);
    GdiRect all = {0, 0, p.width(), p.height()};
    p.frame(all, getSysColor(SYSCOLOR_WINDOWTEXT), getSysColor(SYSCOLOR_WINDOWTEXT));
    p.frame(GdiRect{1, 1, p.width() - 1, p.height() - 1}, b.pressed ? dark : light, b.pressed ? light : dark);
    std::u16string text = windowText(window);
    int shift = b.pressed ? 1 : 0;
    if (!isWindowEnabled(window))
        p.dc()->setTextColor(getSysColor(SYSCOLOR_GRAYTEXT));
    p.dc()->textOut((p.width() - p.textWidth(text, (int)text.size())) / 2 + shift,
                    (p.height() - p.textHeight()) / 2 + shift, text.c_str(), (int)text.size());
}

} // namespace

void resetButtons() { buttons().clear(); }

MWORD buttonProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    ButtonState& b = buttons().of(window);
    switch (message) {
    case MSG_DESTROY:
        buttons().erase(window);
        return 0;
    case MSG_SETTEXT:
        defaultWindowProc(window, message, wParam, lParam);
        invalidateRect(window, nullptr);
        return 1;
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONDBLCLK:
        if (!takeFocus(window))
            return 0;
        b.tracking = true;
        setPressed(window, b, true);
        setCapture(window);
        return 0;
    case MSG_MOUSEMOVE:
        if (b.tracking)
            setPressed(window, b, inside(window, lParam));
        return 0;
    case MSG_LBUTTONUP: {
        if (!b.tracking)
            return 0;
        bool click = b.pressed;
        b.tracking = false;
        setPressed(window, b, false);
        if (getCapture() == window)
            releaseCapture();
        if (click)
            notifyParent(window, BUTTON_CLICKED);
        return 0;
    }
    case MSG_KEYDOWN:
        if (wParam == KEY_SPACE)
            setPressed(window, b, true);
        return 0;
    case MSG_KEYUP:
        if (wParam == KEY_SPACE && b.pressed) {
            setPressed(window, b, false);
            notifyParent(window, BUTTON_CLICKED);
        }
        return 0;
    case MSG_KILLFOCUS:
        b.tracking = false;
        setPressed(window, b, false);
        return 0;
    case MSG_PAINT:
        paint(window, b);
        return 0;
    case MSG_ERASEBKGND:
        return 1;
    default:
        return defaultWindowProc(window, message, wParam, lParam);
    }
}

} // namespace win
} // namespace plat
