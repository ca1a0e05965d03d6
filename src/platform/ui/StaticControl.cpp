// The system's static control ("Static"): one line of text, left, centred or right, in the parent's colours; or, with
// the bitmap style, a picture that the control takes the size of.
#include "platform/gdi/Bitmap.h"
#include "platform/ui/ControlStates.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemControls.h"

namespace plat {
namespace win {

namespace {

struct StaticState {
    // Not owned: whoever set it keeps it while it is set.
    Bitmap* image = nullptr;
};

ControlStates<StaticState>& statics()
{
    static auto* table = new ControlStates<StaticState>;
    return *table;
}

bool isPicture(WindowHandle window) { return (getWindowStyle(window) & STATIC_TYPE) == STATIC_BITMAP; }

void paintText(WindowHandle window)
{
    ControlPaint p(window, MSG_CTLCOLORSTATIC, SYSCOLOR_BTNFACE, SYSCOLOR_WINDOWTEXT);
    if (!p.dc())
        return;
    p.fillBackground();
    std::u16string text = windowText(window);
    int width = p.textWidth(text, (int)text.size());
    uint32_t align = getWindowStyle(window) & 3;
    int x = align == STATIC_CENTER ? (p.width() - width) / 2 : align == STATIC_RIGHT ? p.width() - width : 0;
    p.dc()->textOut(x, 0, text.c_str(), (int)text.size());
}

void paintPicture(WindowHandle window, Bitmap* image)
{
    ControlPaint p(window, MSG_CTLCOLORSTATIC, SYSCOLOR_BTNFACE, SYSCOLOR_WINDOWTEXT);
    if (!p.dc())
        return;
    if (!image) {
        p.fillBackground();
        return;
    }
    DeviceContext memory;
    memory.selectBitmap(image);
    p.dc()->bitBlt(0, 0, image->width(), image->height(), memory, 0, 0);
    memory.selectBitmap(nullptr);
}

} // namespace

void resetStatics() { statics().clear(); }

MWORD staticProc(WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    switch (message) {
    case MSG_DESTROY:
        statics().erase(window);
        return 0;
    case MSG_SETTEXT:
        defaultWindowProc(window, message, wParam, lParam);
        invalidateRect(window, nullptr);
        return 1;
    case STATIC_SETIMAGE: {
        if (wParam != IMAGE_BITMAP || !isPicture(window))
            return 0;
        StaticState& s = statics().of(window);
        Bitmap* previous = s.image;
        s.image = (Bitmap*)lParam;
        // A picture control is as large as its picture, its top-left corner staying where it is.
        GdiRect r = {0, 0, 0, 0};
        getWindowRect(window, r);
        GdiPoint corner = {r.left, r.top};
        if (WindowHandle parent = getParent(window))
            screenToClient(parent, corner);
        if (s.image)
            moveWindow(window, corner.x, corner.y, s.image->width(), s.image->height(), false);
        invalidateRect(window, nullptr);
        return (MWORD)previous;
    }
    case STATIC_GETIMAGE:
        return wParam == IMAGE_BITMAP ? (MWORD)statics().of(window).image : 0;
    case MSG_PAINT:
        if (isPicture(window))
            paintPicture(window, statics().of(window).image);
        else
            paintText(window);
        return 0;
    case MSG_ERASEBKGND:
        return 1;
    default:
        return defaultWindowProc(window, message, wParam, lParam);
    }
}

} // namespace win
} // namespace plat
