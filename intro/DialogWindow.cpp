// The base of an application dialog: a pop-up window laid out from a template in dialog units, its controls, the
// exchange between controls and members, the relayout after another template, and the modal loop.
#include "intro/DialogWindow.h"

#include "platform/display/Display.h"
#include "platform/gdi/Brush.h"
#include "platform/ui/Messages.h"

namespace {

const MCHAR* const DIALOG_CLASS = u"Dialog";

// Rounded a * b / c, as dialog units are converted.
int scaled(int a, int b, int c) { return (int)(((int64_t)a * b + (a < 0 ? -c : c) / 2) / c); }

} // namespace

DialogWindow::~DialogWindow() { destroy(); }

bool DialogWindow::create()
{
    if (window_)
        return false;
    plat::WindowClass dialogClass;
    dialogClass.name = DIALOG_CLASS;
    dialogClass.proc = &DialogWindow::proc;
    plat::registerWindowClass(dialogClass);  // false once it is there

    // The dialog font's size in points at the screen's density gives the dialog units.
    plat::FontRequest request;
    request.height = -scaled(layout_.pointSize(), plat::Display::get().dpi(), 72);
    request.face = layout_.fontFace();
    font_.reset(plat::GdiFont::create(request));
    if (font_) {
        baseX_ = font_->metrics().avgCharWidth;
        baseY_ = font_->metrics().height;
    }

    const plat::GdiRect size = toPixels(0, 0, layout_.width(), layout_.height());
    window_ = plat::createWindow(DIALOG_CLASS, u"", layout_.style() & ~plat::WINDOW_VISIBLE, 0, 0, size.width(),
                                 size.height(), 0, 0);
    if (!window_)
        return false;
    plat::setWindowUserData(window_, (MWORD)this);
    for (const DialogControl& c : layout_.controls()) {
        const plat::GdiRect r = toPixels(c.x, c.y, c.width, c.height);
        plat::WindowHandle control = plat::createWindow(c.className, c.text, plat::WINDOW_CHILD | plat::WINDOW_VISIBLE |
                                                        c.style, r.left, r.top, r.width(), r.height(), window_, 0);
        if (!control)
            continue;
        plat::setWindowId(control, c.id);
        plat::sendMessage(control, plat::MSG_SETFONT, (MUWORD)font_.get(), 0);
    }
    // The framework gives the focus to the first control that takes it unless the dialog placed it itself.
    if (onInitDialog()) {
        for (const DialogControl& c : layout_.controls())
            if ((c.style & plat::WINDOW_TABSTOP) && item(c.id)) {
                plat::setFocus(item(c.id));
                break;
            }
    }
    if (layout_.style() & plat::WINDOW_VISIBLE)
        plat::showWindow(window_, plat::SHOW_SHOW);
    return true;
}

int DialogWindow::doModal()
{
    if (!create())
        return -1;
    ended_ = false;
    result_ = 0;
    plat::Message m;
    while (!ended_ && plat::getMessage(m, 0)) {
        if (dialogKey(m))
            continue;
        plat::translateMessage(m);
        plat::dispatchMessage(m);
    }
    destroy();
    return ended_ ? result_ : 0;
}

void DialogWindow::endDialog(int result)
{
    ended_ = true;
    result_ = result;
    // Wakes the loop, which looks at the flag after each message.
    plat::postMessage(0, plat::MSG_NULL, 0, 0);
}

void DialogWindow::destroy()
{
    if (!window_)
        return;
    plat::WindowHandle gone = window_;
    window_ = 0;
    plat::setWindowUserData(gone, 0);
    plat::destroyWindow(gone);
}

bool DialogWindow::inDialog(plat::WindowHandle window) const
{
    return window_ && (window == window_ || (window && plat::getParent(window) == window_));
}

bool DialogWindow::dialogKey(const plat::Message& m)
{
    if (m.message != plat::MSG_KEYDOWN || !inDialog(m.window))
        return false;
    const int key = (int)m.wParam;
    if (key != plat::KEY_RETURN && key != plat::KEY_ESCAPE)
        return false;
    int id = key == plat::KEY_RETURN ? RESULT_OK : RESULT_CANCEL;
    plat::WindowHandle control = 0;
    const plat::WindowHandle focus = plat::getFocus();
    if (key == plat::KEY_RETURN && focus != window_ && inDialog(focus) &&
        (plat::getWindowStyle(focus) & plat::BUTTON_TYPE) == plat::BUTTON_PUSH) {
        id = plat::getWindowId(focus);
        control = focus;
    }
    plat::sendMessage(window_, plat::MSG_COMMAND, (MUWORD)plat::makeLong(id, (int)plat::BUTTON_CLICKED),
                      (MWORD)control);
    return true;
}

plat::WindowHandle DialogWindow::item(int id) const
{
    plat::WindowHandle children[64];
    const int n = plat::getChildren(window_, children, 64);
    for (int i = 0; i < n && i < 64; i++)
        if (plat::getWindowId(children[i]) == id)
            return children[i];
    return 0;
}

plat::GdiRect DialogWindow::toPixels(int x, int y, int width, int height) const
{
    const int left = scaled(x, baseX_, 4), top = scaled(y, baseY_, 8);
    return plat::GdiRect{left, top, left + scaled(width, baseX_, 4), top + scaled(height, baseY_, 8)};
}

bool DialogWindow::relayout(const DialogTemplate& layout)
{
    bool all = true;
    for (const DialogControl& c : layout.controls()) {
        const plat::WindowHandle control = item(c.id);
        if (!control) {
            all = false;
            continue;
        }
        const plat::GdiRect r = toPixels(c.x, c.y, c.width, c.height);
        plat::moveWindow(control, r.left, r.top, r.width(), r.height(), true);
    }
    return all;
}

bool DialogWindow::updateData(bool save)
{
    if (!window_)
        return false;
    doDataExchange(save);
    return true;
}

bool DialogWindow::onInitDialog()
{
    updateData(false);
    return true;
}

void DialogWindow::exchangeCheck(bool save, int id, int& value)
{
    const plat::WindowHandle control = item(id);
    if (!control)
        return;
    if (save)
        value = (int)plat::sendMessage(control, plat::BUTTON_GETCHECK, 0, 0);
    else
        plat::sendMessage(control, plat::BUTTON_SETCHECK, value ? 1 : 0, 0);
}

void DialogWindow::exchangeControl(int id, plat::WindowHandle& control) { control = item(id); }

MWORD DialogWindow::proc(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    auto* dialog = (DialogWindow*)plat::getWindowUserData(window);
    if (!dialog)
        return plat::defaultWindowProc(window, message, wParam, lParam);
    return dialog->handle(message, wParam, lParam);
}

MWORD DialogWindow::handle(uint32_t message, MUWORD wParam, MWORD lParam)
{
    switch (message) {
    case plat::MSG_SIZE:
        onSize((int)plat::loWord(lParam), (int)plat::hiWord(lParam));
        return 0;
    case plat::MSG_COMMAND: {
        const int id = (int)plat::loWord((MWORD)wParam), code = (int)plat::hiWord((MWORD)wParam);
        // The commands no control of the dialog has answer the dialog as OK and Cancel do.
        if ((id == RESULT_OK || id == RESULT_CANCEL) && !item(id)) {
            endDialog(id);
            return 0;
        }
        onCommand(id, code);
        return 0;
    }
    case plat::MSG_PAINT:
        paint();
        return 0;
    case plat::MSG_CLOSE:
        // Closed from outside: the dialog is cancelled and the modal loop takes its window down, instead of the
        // window going and the loop waiting on without it.
        endDialog(RESULT_CANCEL);
        return 0;
    case plat::MSG_CTLCOLORSTATIC:
        // Texts and check boxes stand on the dialog's own background.
        return (MWORD)&background_;
    default:
        return plat::defaultWindowProc(window_, message, wParam, lParam);
    }
}

void DialogWindow::paint()
{
    plat::GdiRect update = {0, 0, 0, 0};
    plat::DeviceContext* dc = plat::beginPaint(window_, update);
    if (!dc)
        return;
    plat::GdiRect client = {0, 0, 0, 0};
    plat::getClientRect(window_, client);
    dc->fillRect(client, &background_);
    onPaint(*dc, update);
    plat::endPaint(window_, dc);
}
