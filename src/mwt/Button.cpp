// The skin-drawn push button and toggle.
#include "mwt/Button.h"

#include "mawt/Event.h"
#include "mwt/MwtClassIds.h"

namespace {

constexpr int KEY_SPACE = 32;
constexpr int KEY_RETURN = 13;
constexpr int KEY_LINEFEED = 10;

} // namespace

bool Button::instanceof(int classId) const { return classId == OID_BUTTON || MWTComponent::instanceof(classId); }

void Button::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    toggle = getSkinString(keyPrefix + u"DS") != nullptr;
    // The parent hears the reports unless another listener is set afterwards.
    listener = newParent;
}

void Button::report(int id, int x, int y, bool flag, Event* event)
{
    if (listener)
        listener->handleSkinEvent(id, this, x, y, flag, this, event);
}

void Button::setOn(bool on) { flags = on ? (flags | SELECTED) : (flags & ~SELECTED); }

void Button::animate(SkinRP* caller)
{
    // A button hidden or disabled while pressed never hears the release: the press ends unreported and the button
    // keeps the state it had before it, so it neither looks pressed nor holds the pointer once back.
    if (!reachable())
        dropPress();
    MWTComponent::animate(caller);
}

void Button::dropPress()
{
    if (captureState == 0)
        return;
    captureState = 0;
    setOn(toggle && pressedAtPress);
    repaint();
}

int Button::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case Event::MOUSE_DOWN:
        // Without flag, or during a press, the event goes to the base class and pressedAtPress
        // keeps the value from the start of that press.
        if (!flag || captureState != 0)
            break;
        // Saved before setOn overwrites it: the release and dropPress both work from this value.
        pressedAtPress = isOn();
        setOn(true);
        repaint();
        // The pointer keeps coming here until the release.
        captureState = 1;
        report(Event::MOUSE_DOWN, x, y, false, event);
        return 1;
    case Event::MOUSE_DRAG:
        // Afterwards the look equals contains(x, y): dragged off, the button shows as up, and
        // dragged back, as pressed.
        if (isOn() != contains(x, y)) {
            setOn(!isOn());
            repaint();
        }
        if (flag || captureState != 0)
            report(Event::MOUSE_DRAG, x, y, false, event);
        break;
    case Event::MOUSE_MOVE:
        if (flag)
            report(Event::MOUSE_MOVE, x, y, false, event);
        break;
    case Event::MOUSE_UP: {
        const bool in = contains(x, y);
        if (!in)
            flags &= ~PRESSED;
        // A toggle flips only when released inside: off before and in gives on, on before and in
        // gives off, and a release outside brings the old state back. A plain or disabled button
        // ends up off.
        setOn(!isDisabled() && toggle && (pressedAtPress != in));
        repaint();
        if (captureState == 0)
            break;
        // Cleared before the report, so a listener that looks at the button or calls dropPress
        // finds no press in progress.
        captureState = 0;
        // The flag of the report carries in, which lets the listener tell a click from a press
        // that was dragged away and let go.
        if (!isDisabled())
            report(Event::MOUSE_UP, x, y, in, event);
        return 1;
    }
    case Event::KEY_PRESSED:
        if (isDisabled() || !event)
            break;
        if (event->nativeKey != KEY_SPACE && event->nativeKey != KEY_RETURN && event->nativeKey != KEY_LINEFEED)
            break;
        keyArmed = true;
        return 1;
    case Event::KEY_RELEASED: {
        if (!event)
            break;
        // Return needs its key-down to have been heard here, so letting go of a Return pressed
        // elsewhere does nothing. Space and line feed have no such condition.
        const bool enter = keyArmed && event->nativeKey == KEY_RETURN;
        // Any key release disarms, so keyArmed has to be read first.
        keyArmed = false;
        if (isDisabled() || !(event->nativeKey == KEY_SPACE || enter || event->nativeKey == KEY_LINEFEED))
            break;
        return handleSkinEvent(Event::MOUSE_UP, this, 0, 0, true, nullptr, event);
    }
    default:
        break;
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}
