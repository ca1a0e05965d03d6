// The system's control classes: registration, and what their painting and notifications share.
#include "platform/ui/SystemControls.h"

#include <vector>

#include "platform/gdi/GdiFont.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowTable.h"

namespace plat {
namespace win {

// Takes no lock and checks no duplicates: state() calls it on a State that is still being built,
// and resetWindowSystem() calls it with the lock held and the list just cleared.
void registerSystemClasses(State& s)
{
    const uint32_t redraw = CLASS_HREDRAW | CLASS_VREDRAW;
    s.classes.push_back({u"EDIT", redraw | CLASS_DBLCLKS, editProc, 0});
    s.classes.push_back({u"BUTTON", redraw | CLASS_DBLCLKS, buttonProc, 0});
    s.classes.push_back({u"LISTBOX", redraw | CLASS_DBLCLKS, listBoxProc, 0});
    s.classes.push_back({u"Static", redraw, staticProc, 0});
    s.classes.push_back({u"SipWndClass", 0, sipProc, 0});
    // A null procedure is allowed: callWindowProc() puts defaultWindowProc in its place.
    s.classes.push_back({u"menu_worker", 0, nullptr, 0});
}

// resetWindowSystem() drops its windows without sending MSG_DESTROY, the message on which
// staticProc() forgets a window, so what the controls keep per window has to be cleared here.
void resetControls()
{
    resetEdits();
    resetButtons();
    resetListBoxes();
    resetStatics();
    resetSoftInputPanel();
    resetShellScreen();
}

std::u16string windowText(WindowHandle window)
{
    int n = (int)sendMessage(window, MSG_GETTEXTLENGTH, 0, 0);
    // One more for the terminator. The text may change between the two calls: a longer one is cut
    // to n, a shorter one is measured by got.
    std::vector<MCHAR> buffer((size_t)n + 1);
    int got = getWindowText(window, buffer.data(), n + 1);
    return std::u16string(buffer.data(), (size_t)got);
}

void storeWindowText(WindowHandle window, const std::u16string& text)
{
    // setWindowText() would send MSG_SETTEXT to the control's own procedure again.
    defaultWindowProc(window, MSG_SETTEXT, 0, (MWORD)text.c_str());
}

bool takeFocus(WindowHandle window)
{
    // setFocus() sends MSG_KILLFOCUS to the old holder before it returns, and that handler may
    // destroy this window.
    if (getFocus() != window)
        setFocus(window);
    return isWindow(window);
}

void notifyParent(WindowHandle window, uint32_t code)
{
    WindowHandle parent = getParent(window);
    // Low word the control's identifier, high word the code. The parent has handled it by the time
    // this returns, and may have destroyed the control.
    if (parent)
        sendMessage(parent, MSG_COMMAND, (MUWORD)makeLong(getWindowId(window), (int32_t)code), (MWORD)window);
}

ControlPaint::ControlPaint(WindowHandle window, uint32_t colorMessage, int backgroundColor, int textColor)
    : window_(window), own_(getSysColor(backgroundColor)), brush_(&own_)
{
    GdiRect paint;
    dc_ = beginPaint(window, paint);
    GdiRect client = {0, 0, 0, 0};
    getClientRect(window, client);
    width_ = client.right;
    height_ = client.bottom;
    if (!dc_)
        return;
    if (GdiFont* font = (GdiFont*)getWindowFont(window))
        dc_->selectFont(font);
    // Set before the parent is asked, so that what it changes in the context wins over these
    // presets.
    dc_->setTextColor(getSysColor(textColor));
    dc_->setBkColor(getSysColor(backgroundColor));
    dc_->setBkMode(BK_TRANSPARENT);
    WindowHandle parent = getParent(window);
    MWORD chosen = parent ? sendMessage(parent, colorMessage, (MUWORD)dc_, (MWORD)window) : 0;
    // The parent may take the control away while it answers: then its state is gone and nothing is left to paint.
    if (!isWindow(window)) {
        // end() nulls the context, which is how a control's paint code learns that it must stop.
        end();
        return;
    }
    if (chosen)
        brush_ = (const Brush*)chosen;
}

ControlPaint::~ControlPaint() { end(); }

void ControlPaint::end()
{
    // Makes a second call harmless: the destructor runs this again after the constructor has ended
    // the paint.
    if (!dc_)
        return;
    // What the parent selected goes back before the context does.
    dc_->selectObject(GdiObject::stock(GdiObject::WHITE_BRUSH));
    dc_->selectObject(GdiObject::stock(GdiObject::BLACK_PEN));
    dc_->selectFont(nullptr);
    endPaint(window_, dc_);
    dc_ = nullptr;
}

void ControlPaint::fillBackground() { dc_->fillRect(GdiRect{0, 0, width_, height_}, brush_); }

void ControlPaint::fill(const GdiRect& r, ColorRef color)
{
    Brush b(color);
    dc_->fillRect(r, &b);
}

void ControlPaint::frame(const GdiRect& r, ColorRef topLeft, ColorRef bottomRight)
{
    // The bottom and right edges come last, so the top-right and bottom-left corner pixels take
    // bottomRight.
    fill(GdiRect{r.left, r.top, r.right, r.top + 1}, topLeft);
    fill(GdiRect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    fill(GdiRect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    fill(GdiRect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

bool ControlPaint::frameBorder()
{
    if (!(getWindowStyle(window_) & WINDOW_BORDER))
        return false;
    ColorRef shadow = getSysColor(SYSCOLOR_BTNSHADOW);
    frame(GdiRect{0, 0, width_, height_}, shadow, shadow);
    return true;
}

int ControlPaint::textWidth(const std::u16string& text, int length) const
{
    GdiSize size = {0, 0};
    if (length > 0)
        dc_->getTextExtent(text.c_str(), length, size);
    return size.cx;
}

int ControlPaint::textHeight() const
{
    TextMetrics m = {};
    dc_->getTextMetrics(m);
    return m.height;
}

} // namespace win
} // namespace plat
