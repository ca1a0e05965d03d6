// A component's native window: made by createPeer, subclassed with the toolkit's window procedure, which turns the
// window's messages into toolkit events posted to the component.
#include "mawt/ComponentPeer.h"

#include "mawt/Component.h"
#include "mawt/Container.h"
#include "mawt/Event.h"
#include "mawt/FocusCycle.h"
#include "mawt/GdiGraphics.h"
#include "mawt/NativeTextField.h"
#include "mawt/Toolkit.h"
#include "mbase/Integer.h"
#include "mbase/System.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/phone/ConnectionManager.h"
#include "platform/ui/Messages.h"

namespace {

// A native text field that takes text: focus raises the soft input panel for it.
NativeTextField* editableField(Component* component)
{
    NativeTextField* field = dynamic_cast<NativeTextField*>(component);
    return field && field->isEditable() ? field : nullptr;
}

// The Escape release in a native text field erases the character before the caret.
void eraseBeforeCaret(NativeTextField* field, plat::WindowHandle window)
{
    // The caret position is where the selection starts, so with text selected only the character
    // before the selection goes and the selected text itself stays.
    int p = field->getSelectionStart();
    if (p <= 0)
        return;
    // The position and the text are read by two separate calls, so the position is checked against
    // the text's length before it is used to cut.
    String text = field->getText();
    if (p > text.length())
        return;
    // With "abcd" and the caret at 2, "a" and "cd" join to "acd".
    String shorter = text.substring(0, p - 1);
    shorter.append(text.substring(p));
    field->setText(shorter);
    // The caret is placed anew after the text is replaced. Equal start and end select nothing: in
    // the example both are 1, between "a" and "c".
    plat::sendMessage(window, plat::EDIT_SETSEL, (MUWORD)(p - 1), p - 1);
}

// The brush a control-colour answer hands out: kept by the control's peer and made again only for a new colour.
plat::Brush* controlBrush(ComponentPeer* peer, const Color& color)
{
    // The comparison is made on the platform's colour value, the same form the brush reports, so
    // an unchanged colour costs no new brush at each paint.
    plat::ColorRef ref = color.toPlatformColor();
    if (peer->colorBrush && peer->colorBrush->color() == ref)
        return peer->colorBrush;
    if (peer->colorBrush)
        plat::GdiObject::deleteObject(peer->colorBrush);
    // The peer owns this brush: it goes either here, when the next colour replaces it, or in the
    // destructor.
    peer->colorBrush = new plat::Brush(ref);
    return peer->colorBrush;
}

} // namespace

ComponentPeer::~ComponentPeer()
{
    if (colorBrush)
        plat::GdiObject::deleteObject(colorBrush);
}

// A static procedure shared by the toolkit's windows: it finds the component by window handle,
// then the peer through the component, and leaves the rest to the virtual handleMessage.
MWORD ComponentPeer::peerWindowProc(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    // What waits for the window goes with it, whether a component still owns it or not.
    if (toolkit && message == plat::MSG_DESTROY)
        toolkit->forgetWindow(window);
    // Tested before the component lookup, because a retired peer no longer hangs on its component
    // and could not be reached that way. When destroyRetired answers false the message takes the
    // ordinary route.
    if (toolkit && message == MSG_RETIRE_PEER && toolkit->destroyRetired(window))
        return 0;
    Component* component = toolkit ? toolkit->findComponent(window) : nullptr;
    // Read once: another thread may take the peer away meanwhile (the UI thread deletes it later).
    ComponentPeer* peer = component ? component->peer.load() : nullptr;
    if (!peer)
        return 0;
    return peer->handleMessage(component, message, wParam, lParam);
}

int ComponentPeer::mapKey(int virtualKey)
{
    switch (virtualKey) {
    case 19:
        return 1024;
    case 20:
        return 1022;
    case 33:
        return 1002;
    case 34:
        return 1003;
    case 35:
        return 1001;
    case 36:
        return 1000;
    case 37:
        return 1006;
    case 38:
        return 1004;
    case 39:
        return 1007;
    case 40:
        return 1005;
    case 42:
        return 1020;
    case 45:
        return 1025;
    // The hyphen and keypad minus keys give "-", the keypad plus "+": the codes the map widgets zoom with. The
    // virtual key 45 is Insert, so without this no key would ever give "-".
    case 0x6B:
        return '+';
    case 0x6D:
    case 0xBD:
        return '-';
    case 46:
        return 127;
    case 134:
        return 167;
    case 144:
        return 1023;
    case 145:
        return 1021;
    // Other keys keep their virtual key code. Tab, for instance, stays 9, the value
    // Container::handleFocusKeys tests for.
    default:
        // A run of twelve keys is shifted as a block onto 1008 to 1019: 115 gives 1008 + 115 - 112
        // = 1011.
        if (virtualKey >= 112 && virtualKey <= 123)
            return 1008 + virtualKey - 112;
        return virtualKey;
    }
}

// The previous procedure and the window come in as arguments, not from the peer, since an event
// handler may have removed the peer by the time this runs. The component's peer pointer is looked
// at afresh on each call.
MWORD ComponentPeer::defaultProcessing(Component* component, plat::WindowProc previous, plat::WindowHandle window,
                                       uint32_t message, MUWORD wParam, MWORD lParam)
{
    if (!component->peer)
        return 0;
    return plat::callWindowProc(previous, window, message, wParam, lParam);
}

bool ComponentPeer::post(Component* component, int64_t when, int id, int x, int y, int nativeKey, int key,
                         int modifiers, int clickCount)
{
    // The event lives on the stack and ends with this call, so a handler must not keep its
    // address. The result tells whether the component handled it, which the key messages use to
    // decide on default processing.
    Event event(component, when, id, x, y, nativeKey, key, modifiers);
    event.clickCount = clickCount;
    return component->postEvent(event);
}

int ComponentPeer::keyModifiers()
{
    // The keys are asked for their state now, since key messages do not carry Shift, Control and
    // Alt in wParam.
    return (plat::isKeyDown(plat::KEY_SHIFT) ? Event::SHIFT_MASK : 0) |
           (plat::isKeyDown(plat::KEY_CONTROL) ? Event::CTRL_MASK : 0) |
           (plat::isKeyDown(plat::KEY_MENU) ? Event::ALT_MASK : 0);
}

int ComponentPeer::stylusModifiers(MUWORD flags)
{
    // The flags come from the mouse message itself. The right button is reported as META and the
    // middle one as ALT, so ALT here means a button, not the Alt key. Right button with Shift
    // gives META_MASK | SHIFT_MASK; the left button adds nothing.
    return ((flags & plat::MOUSE_RIGHT) ? Event::META_MASK : 0) | ((flags & plat::MOUSE_MIDDLE) ? Event::ALT_MASK : 0) |
           ((flags & plat::MOUSE_CONTROL) ? Event::CTRL_MASK : 0) | ((flags & plat::MOUSE_SHIFT) ? Event::SHIFT_MASK : 0);
}

MWORD ComponentPeer::handleMessage(Component* c, uint32_t message, MUWORD wParam, MWORD lParam)
{
    using namespace plat;
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    // Kept here: handlers may take the peer away.
    WindowHandle w = window;
    // Copied like the window above, so that byDefault can still run after a handler has taken the
    // peer from the component.
    WindowProc previous = previousProc;
    auto byDefault = [&] { return defaultProcessing(c, previous, w, message, wParam, lParam); };
    int64_t now = System::currentTimeMillis();
    switch (message) {
    case MSG_SETFOCUS:
        if (c->isFocusTraversable()) {
            // Set before the event goes out, so a GOT_FOCUS handler that asks
            // Container::getFocusedComponent already finds this component.
            toolkit->lastFocused = toolkit->focused = c;
            post(c, 0, Event::GOT_FOCUS, 0, 0, 0, 0, 0, 0);
            if (editableField(c))
                toolkit->setSipVisible(w, true);
        } else {
            // This component may not hold the focus, so it gives it up and passes it to the focus
            // cycle's owner. If there is no owner, or the owner is this very component, the first
            // focusable descendant of the root gets it; asking the component itself again would
            // lead straight back here.
            setFocus(0);
            if (Container* root = c->getFocusCycleRoot()) {
                Component* owner = root->focusCycle->owner;
                if (owner && owner != c)
                    owner->requestFocus();
                else
                    Container::focusFirstIn(root);
            }
        }
        return byDefault();
    case MSG_KILLFOCUS:
        // A component that refused the focus never reported GOT_FOCUS, so it reports no LOST_FOCUS
        // either.
        if (c->isFocusTraversable()) {
            if (editableField(c))
                toolkit->setSipVisible(w, false);
            post(c, 0, Event::LOST_FOCUS, 0, 0, 0, 0, 0, 0);
            // Cleared only after the event, so a LOST_FOCUS handler still sees the component as
            // focused. The toolkit's lastFocused is left as it was.
            toolkit->focused = nullptr;
        }
        return byDefault();
    case MSG_PAINT: {
        // A native control draws itself through its previous window procedure.
        if (nativeControl)
            return byDefault();
        GdiRect update;
        // A paint with nothing to paint has nothing to do.
        if (!getUpdateRect(w, update)) {
            validateWindow(w);
            return 0;
        }
        // Only a paint sent on this thread hands a context; anybody may post one.
        DeviceContext* given = inSendMessage() ? (DeviceContext*)wParam : nullptr;
        // A given context belongs to the sender: beginPaint and endPaint are then both skipped.
        // Otherwise the two must stay paired.
        DeviceContext* dc = given;
        GdiRect painted = update;
        if (!dc)
            dc = beginPaint(w, painted);
        {
            // The area was read before beginPaint, which empties the window's update region;
            // asking for it at this point would find nothing.
            GdiGraphics g(update.left, update.top, update.right, update.bottom);
            g.attach(dc);
            c->update(g);
            // The graphics gives the context back before painting ends.
            g.dispose();
        }
        if (!given)
            endPaint(w, dc);
        return 0;
    }
    case MSG_QUIT:
        toolkit->exitCode = (int)wParam;
        return byDefault();
    case MSG_ERASEBKGND:
        // Non-zero tells the system that the background is dealt with, so it does not fill the
        // window before MSG_PAINT draws, which would flicker.
        return 1;
    case MSG_SETCURSOR:
        toolkit->trackMouseHover((WindowHandle)wParam, (int)loWord(lParam));
        return byDefault();
    case MSG_KEYDOWN:
        if (post(c, now, Event::KEY_PRESSED, 0, 0, (int)wParam, mapKey((int)wParam), keyModifiers(), 0))
            return 0;
        return byDefault();
    case MSG_KEYUP: {
        if (!post(c, now, Event::KEY_RELEASED, 0, 0, (int)wParam, mapKey((int)wParam), keyModifiers(), 0))
            return byDefault();
        // Reached only when the component handled the release. An Escape that nobody handled has
        // gone to default processing and erases nothing.
        NativeTextField* field = dynamic_cast<NativeTextField*>(c);
        if (wParam == KEY_ESCAPE && field)
            eraseBeforeCaret(field, w);
        return 0;
    }
    case MSG_CHAR:
        // For a typed character wParam is the character itself; it travels as the native key, and
        // the toolkit key stays 0.
        if (post(c, now, Event::KEY_TYPED, 0, 0, (int)wParam, 0, keyModifiers(), 0))
            return 0;
        return byDefault();
    case MSG_COMMAND: {
        int id = (int)loWord((MWORD)wParam);
        uint32_t code = hiWord((MWORD)wParam);
        // These two commands are turned into key releases with no press before them, and they end
        // here whether or not the component handles them.
        if (id == 101 || id == 102) {
            int key = id == 101 ? 1103 : 1104;
            post(c, now, Event::KEY_RELEASED, 0, 0, key, key, 0, 0);
            return 0;
        }
        if (id == 1 && code == 0x1000) {
            post(c, now, Event::COMMAND_NOTIFICATION, 0, 0, 0, 0, 0, 0);
            return byDefault();
        }
        // A control's notification arrives at its parent window, with the control's window in
        // lParam. The event is therefore posted to the control, not to c. With no window in
        // lParam, or one without a component, default processing takes over.
        Component* control = lParam ? toolkit->findComponent((WindowHandle)lParam) : nullptr;
        if (!control)
            return byDefault();
        int eventId;
        // Codes 0 and 2 both become ACTION and 1 becomes LIST_SELECT; other codes from a known
        // control are swallowed.
        if (code == 0 || code == 2)
            eventId = Event::ACTION;
        else if (code == 1)
            eventId = Event::LIST_SELECT;
        else
            return 0;
        // The event only points to this stack object, so it is valid just for the length of
        // postEvent.
        Integer identifier(id);
        Event event(control, 0, eventId, 0, 0, 0, 0, 0, &identifier);
        control->postEvent(event);
        return 0;
    }
    case MSG_CTLCOLOREDIT:
    case MSG_CTLCOLORLISTBOX:
    case MSG_CTLCOLORSTATIC: {
        // A control asks by a sent message; a posted one carries no context.
        if (!inSendMessage())
            return 0;
        Component* control = lParam ? toolkit->findComponent((WindowHandle)lParam) : nullptr;
        ComponentPeer* controlPeer = control ? control->peer.load() : nullptr;
        if (!controlPeer || control->background.value == 0x000100)
            return byDefault();
        // The background value 0x010000 is replaced by the direct parent's background; the search
        // goes no higher. The value 0x000100, tested above, leaves the colours to default
        // processing.
        Color color = control->background;
        if (color.value == 0x010000 && control->getParent())
            color = control->getParent()->background;
        DeviceContext* dc = (DeviceContext*)wParam;
        dc->setBkColor(color.toPlatformColor());
        dc->setTextColor(control->foreground.toPlatformColor());
        Brush* brush = controlBrush(controlPeer, color);
        dc->selectBrush(brush);
        // The system fills the control's background with this brush after the return, so it has to
        // outlive the message; that is why the control's peer keeps it.
        return (MWORD)brush;
    }
    case MSG_MOUSEMOVE: {
        bool button = (wParam & (MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE)) != 0;
        // The coordinates are read as signed, since a captured mouse may be left of or above the
        // window: a low word of 0xFFFB is -5, not 65531.
        post(c, now, button ? Event::MOUSE_DRAG : Event::MOUSE_MOVE, signedLoWord(lParam), signedHiWord(lParam), 0, 0,
             stylusModifiers(wParam), 0);
        return byDefault();
    }
    case MSG_LBUTTONDOWN:
    case MSG_RBUTTONDOWN:
    case MSG_MBUTTONDOWN:
        // The focus moves first, so the focus events come before MOUSE_DOWN.
        if (c != toolkit->focused)
            setFocus(w);
        post(c, now, Event::MOUSE_DOWN, signedLoWord(lParam), signedHiWord(lParam), 0, 0, stylusModifiers(wParam), 1);
        // With the capture the button's release arrives here even when it happens outside the
        // window.
        setCapture(w);
        return byDefault();
    case MSG_LBUTTONDBLCLK:
    case MSG_RBUTTONDBLCLK:
    case MSG_MBUTTONDBLCLK:
        // The system sends this message in place of the second press, so it is reported as
        // MOUSE_DOWN with a click count of 2.
        post(c, now, Event::MOUSE_DOWN, signedLoWord(lParam), signedHiWord(lParam), 0, 0, stylusModifiers(wParam), 2);
        setCapture(w);
        return byDefault();
    case MSG_LBUTTONUP:
    case MSG_RBUTTONUP:
    case MSG_MBUTTONUP: {
        // On a release the message's flags no longer contain the button that went up. It is added
        // back so that MOUSE_UP carries the same mask as MOUSE_DOWN, META_MASK for the right
        // button.
        MUWORD button = message == MSG_LBUTTONUP ? MOUSE_LEFT : message == MSG_RBUTTONUP ? MOUSE_RIGHT : MOUSE_MIDDLE;
        post(c, now, Event::MOUSE_UP, signedLoWord(lParam), signedHiWord(lParam), 0, 0,
             stylusModifiers(wParam | button), 1);
        releaseCapture();
        return byDefault();
    }
    case MSG_HOTKEY:
        // Escape stands for the erase key; other hot keys are left to the system.
        if (hiWord(lParam) != KEY_ESCAPE)
            return byDefault();
        injectKey(KEY_BACK, false);
        return 0;
    case MSG_MOVE_TO_BOUNDS:
        // The bounds are read when the message arrives, not when it was posted, so of several
        // quick changes the last one wins.
        moveWindow(w, c->x, c->y, c->width, c->height, true);
        return 0;
    case plat::MSG_CONNECTION_STATUS: {
        // The phone's connection manager notifies the window it was given; the frame above it hears of it.
        Component* top = c;
        while (top->parent)
            top = top->parent;
        post(top, 0, Event::WINDOW_NOTIFICATION, 0, 0, 0, 0, 0, 0);
        return 0;
    }
    case MSG_SHOW_STATE:
        showWindow(w, c->isVisible() ? SHOW_SHOW : SHOW_HIDE);
        return 0;
    case MSG_SET_TEXT:
        // takeText hands over ownership, so the text is deleted here. A key with no text waiting
        // leaves the window unchanged.
        if (String* text = toolkit->takeText(wParam)) {
            setWindowText(w, text->c_str());
            delete text;
        }
        return 0;
    case MSG_SET_FONT:
        if (Font* font = toolkit->takeFont(wParam)) {
            sendMessage(w, MSG_SETFONT, (MUWORD)font->getHandle(), lParam);
            delete font;
        }
        return 0;
    case MSG_INSERT_ITEM:
        if (String* text = toolkit->takeText(wParam)) {
            // Sent and not posted, so the text is still alive while the list box reads it. The
            // index travels in lParam here but belongs in wParam for the list box, hence the swap.
            sendMessage(w, LIST_INSERTSTRING, (MUWORD)lParam, (MWORD)text->c_str());
            delete text;
        }
        return 0;
    case MSG_ENABLED_STATE:
        enableWindow(w, wParam != 0);
        return 0;
    case MSG_FOCUS_STATE:
        setFocus(wParam ? w : 0);
        return 0;
    case MSG_INVOKE_LATER:
        toolkit->runPosted(wParam);
        return 0;
    default:
        return byDefault();
    }
}
