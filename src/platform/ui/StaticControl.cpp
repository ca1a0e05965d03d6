// The system's static text ("Static"): one line of text, left, centred or right, in the parent's colours.
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"

namespace plat {
namespace win {

MWORD staticProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    switch (message) {
    case MSG_SETTEXT:
        defaultWindowProc(window, message, wParam, lParam);
        invalidateRect(window, nullptr);
        return 1;
    case MSG_PAINT: {
        ControlPaint p(window, MSG_CTLCOLORSTATIC, SYSCOLOR_BTNFACE, SYSCOLOR_WINDOWTEXT);
        if (!p.dc())
            return 0;
        p.fillBackground();
        std::u16string text = windowText(window);
        int width = p.textWidth(text, (int)text.size());
        uint32_t align = getWindowStyle(window) & 3;
        int x = align == STATIC_CENTER ? (p.width() - width) / 2 : align == STATIC_RIGHT ? p.width() - width : 0;
        p.dc()->textOut(x, 0, text.c_str(), (int)text.size());
        return 0;
    }
    case MSG_ERASEBKGND:
        return 1;
    default:
        return defaultWindowProc(window, message, wParam, lParam);
    }
}

} // namespace win
} // namespace plat
