// The system's button ("BUTTON"): a push button or a check box, pressed by the stylus or the space key, a click told
// to the parent; an automatic check box turns its tick over before it tells.
#include <algorithm>

#include "platform/ui/ControlStates.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"

namespace plat {
namespace win {

namespace {

// Keeps the state of each button window and turns stylus and key messages into presses, clicks and
// repaints. A stylus press takes the focus and the capture and sets tracking; moves then show or
// hide the press as the point enters or leaves, and the release clicks only if it still shows. The
// space key sets pressed without tracking and clicks when it comes up. Losing the focus cancels
// either kind of press without a click.
struct ButtonState {
    bool pressed = false;
    bool tracking = false;
    bool checked = false;
};

ControlStates<ButtonState>& buttons()
{
    // The table is never deleted, so a message handled while the program's statics are being
    // destroyed still finds it.
    static auto* table = new ControlStates<ButtonState>;
    return *table;
}

void setPressed(WindowHandle window, ButtonState& b, bool pressed)
{
    // Moves arrive in numbers while the stylus is down; only a real change asks for a repaint.
    if (b.pressed == pressed)
        return;
    b.pressed = pressed;
    invalidateRect(window, nullptr);
}

bool inside(WindowHandle window, MWORD lParam)
{
    GdiRect r = {0, 0, 0, 0};
    getClientRect(window, r);
    // With the mouse captured, points left of or above the window arrive too, as negative values,
    // so the words are read as signed.
    int x = signedLoWord(lParam), y = signedHiWord(lParam);
    return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

bool isCheckBox(WindowHandle window)
{
    uint32_t type = getWindowStyle(window) & BUTTON_TYPE;
    return type == BUTTON_CHECKBOX || type == BUTTON_AUTOCHECKBOX;
}

// A box as high as the text at the left, ticked or not, and the text after it, in the parent's static colours.
void paintCheckBox(WindowHandle window, const ButtonState& b)
{
    ControlPaint p(window, MSG_CTLCOLORSTATIC, SYSCOLOR_BTNFACE, SYSCOLOR_WINDOWTEXT);
    if (!p.dc())
        return;
    p.fillBackground();
    const int side = std::min(p.textHeight(), p.height());
    const int top = (p.height() - side) / 2;
    const GdiRect box = {0, top, side, top + side};
    p.fill(box, getSysColor(b.pressed ? SYSCOLOR_BTNFACE : SYSCOLOR_WINDOW));
    const ColorRef ink = getSysColor(SYSCOLOR_WINDOWTEXT);
    p.frame(box, ink, ink);
    if (b.checked) {
        // The tick: a short stroke down to the lowest point, then a long one up to the right, two pixels thick.
        const int inner = side - 6, x0 = 3, y0 = top + 3, low = inner * 2 / 5;
        // With side 16, inner is 10 and low is 4: this stroke goes from y0 + 5 down to y0 + 9 in
        // five columns.
        for (int i = 0; i <= low; i++)
            p.fill(GdiRect{x0 + i, y0 + inner / 2 + i - 1, x0 + i + 1, y0 + inner / 2 + i + 1}, ink);
        for (int i = 0; x0 + low + i < side - 3; i++) {
            // Climbs in proportion from the lowest point: with side 16, the last column, i = 5,
            // lies at y0 + 9 - 5 * 9 / 6 = y0 + 2. The max keeps the divisor above zero in a very
            // small box.
            const int y = y0 + inner / 2 + low - i * (inner / 2 + low) / std::max(1, inner - low);
            p.fill(GdiRect{x0 + low + i, y - 1, x0 + low + i + 1, y + 1}, ink);
        }
    }
    std::u16string text = windowText(window);
    if (!isWindowEnabled(window))
        p.dc()->setTextColor(getSysColor(SYSCOLOR_GRAYTEXT));
    p.dc()->textOut(side + side / 2, (p.height() - p.textHeight()) / 2, text.c_str(), (int)text.size());
}

// The click of a press released on the button: an automatic check box turns its tick over first.
void click(WindowHandle window, ButtonState& b)
{
    if ((getWindowStyle(window) & BUTTON_TYPE) == BUTTON_AUTOCHECKBOX) {
        b.checked = !b.checked;
        invalidateRect(window, nullptr);
    }
    // A parent that asks for BUTTON_GETCHECK while handling this gets the tick as it is after the
    // click.
    notifyParent(window, BUTTON_CLICKED);
}

void paint(WindowHandle window, const ButtonState& b)
{
    if (isCheckBox(window)) {
        paintCheckBox(window, b);
        return;
    }
    ControlPaint p(window, MSG_CTLCOLORBTN, SYSCOLOR_BTNFACE, SYSCOLOR_BTNTEXT);
    if (!p.dc())
        return;
    p.fillBackground();
    ColorRef light = getSysColor(SYSCOLOR_BTNHIGHLIGHT), dark = getSysColor(SYSCOLOR_BTNSHADOW);
    GdiRect all = {0, 0, p.width(), p.height()};
    p.frame(all, getSysColor(SYSCOLOR_WINDOWTEXT), getSysColor(SYSCOLOR_WINDOWTEXT));
    // Swapping the two edge colours makes the button look sunk, and the text moves one pixel down
    // and right with it.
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
    // A window seen for the first time gets a fresh state here: not pressed, not ticked.
    ButtonState& b = buttons().of(window);
    switch (message) {
    case MSG_DESTROY:
        // b refers to the erased entry from here on and must not be used again.
        buttons().erase(window);
        return 0;
    case MSG_SETTEXT:
        defaultWindowProc(window, message, wParam, lParam);
        invalidateRect(window, nullptr);
        return 1;
    case MSG_LBUTTONDOWN:
    // The second press of a quick pair comes as a double click; handling it alike makes two quick
    // taps two clicks.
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
        // Kept before setPressed clears it: a release outside the button finds false here and does
        // not click.
        bool released = b.pressed;
        b.tracking = false;
        setPressed(window, b, false);
        if (getCapture() == window)
            releaseCapture();
        // The click comes last and b is not touched after it, since a parent may destroy the
        // window in answer and so drop the state.
        if (released)
            win::click(window, b);
        return 0;
    }
    case MSG_KEYDOWN:
        if (wParam == KEY_SPACE)
            setPressed(window, b, true);
        return 0;
    case MSG_KEYUP:
        // A key that went down in another window, or before the focus was lost, finds pressed
        // false and does not click.
        if (wParam == KEY_SPACE && b.pressed) {
            setPressed(window, b, false);
            win::click(window, b);
        }
        return 0;
    case BUTTON_GETCHECK:
        return b.checked ? 1 : 0;
    case BUTTON_SETCHECK:
        // Any value other than zero ticks the box. The parent is not told, as this is no click.
        if (b.checked != (wParam != 0)) {
            b.checked = wParam != 0;
            invalidateRect(window, nullptr);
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
        // Painting fills the whole background itself, so nothing needs erasing first.
        return 1;
    default:
        return defaultWindowProc(window, message, wParam, lParam);
    }
}

} // namespace win
} // namespace plat
