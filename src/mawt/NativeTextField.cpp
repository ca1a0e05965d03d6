// A text field backed by the system's edit control; focus raises the soft input panel while it is editable.
#include "mawt/NativeTextField.h"

#include <algorithm>
#include <vector>

#include "mawt/ComponentPeer.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Toolkit.h"
#include "platform/ui/Messages.h"

namespace {

bool onUIThread()
{
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    return toolkit && toolkit->isUIThread();
}

// A message that changes the edit control: sent on the UI thread, posted from any other, which never waits for the
// UI thread.
void tell(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    if (onUIThread())
        plat::sendMessage(window, message, wParam, lParam);
    else
        plat::postMessage(window, message, wParam, lParam);
}

} // namespace

NativeTextField::NativeTextField(const String& text, int columns) : columns(columns), text(text) {}

NativeTextField::~NativeTextField() { delete echoChar; }

bool NativeTextField::instanceof(int id) const { return id == OID_NATIVETEXTFIELD || Component::instanceof(id); }

void NativeTextField::setText(const String& t)
{
    text = t;
    giveText(text);
}

String& NativeTextField::getText()
{
    if (getWindowHandle() && onUIThread()) {
        int n = (int)plat::sendMessage(getWindowHandle(), plat::MSG_GETTEXTLENGTH, 0, 0);
        std::vector<MCHAR> buffer((size_t)n + 1);
        int got = plat::getWindowText(getWindowHandle(), buffer.data(), n + 1);
        buffer[(size_t)got] = 0;
        text = String(buffer.data());  // a copy: the buffer goes
    }
    return text;
}

String NativeTextField::getSelectedText()
{
    int start = getSelectionStart(), end = getSelectionEnd();
    const String& t = getText();
    // Off the UI thread the selection last known may reach past the text last known (a shorter one set since).
    end = std::min(end, t.length());
    start = std::max(0, std::min(start, end));
    return t.substring(start, end);
}

int NativeTextField::getSelectionStart()
{
    if (getWindowHandle() && onUIThread())
        selectionStart = (int)plat::loWord(plat::sendMessage(getWindowHandle(), plat::EDIT_GETSEL, 0, 0));
    return selectionStart;
}

int NativeTextField::getSelectionEnd()
{
    if (getWindowHandle() && onUIThread())
        selectionEnd = (int)plat::hiWord(plat::sendMessage(getWindowHandle(), plat::EDIT_GETSEL, 0, 0));
    return selectionEnd;
}

void NativeTextField::select(int start, int end)
{
    start = std::max(start, 0);
    end = std::min(end, getText().length());
    end = std::max(end, start);
    selectionStart = start;
    selectionEnd = end;
    if (plat::WindowHandle window = getWindowHandle())
        tell(window, plat::EDIT_SETSEL, (MUWORD)start, end);
}

void NativeTextField::selectAll() { select(0, getText().length()); }

bool NativeTextField::isEditable() { return editable; }

void NativeTextField::setEditable(bool on)
{
    if (on == editable)
        return;
    editable = on;
    if (plat::WindowHandle window = getWindowHandle())
        tell(window, plat::EDIT_SETREADONLY, on ? 0 : 1, 0);
}

void NativeTextField::setEchoChar(MCHAR ch)
{
    if (!echoChar)
        echoChar = new MCHAR(ch);
    *echoChar = ch;
    if (plat::WindowHandle window = getWindowHandle())
        tell(window, plat::EDIT_SETPASSWORDCHAR, ch, 0);
}

void NativeTextField::createPeer()
{
    if (peer)
        return;
    uint32_t style = plat::WINDOW_CHILD | plat::WINDOW_TABSTOP | plat::WINDOW_BORDER | plat::EDIT_AUTOHSCROLL;
    if (echoChar)
        style |= plat::EDIT_PASSWORD;
    if (!editable)
        style |= plat::EDIT_READONLY;
    attachPeer(createChildWindow(u"EDIT", text.c_str(), style), false);
    peer->nativeControl = true;
    if (echoChar)
        tell(getWindowHandle(), plat::EDIT_SETPASSWORDCHAR, *echoChar, 0);
}
