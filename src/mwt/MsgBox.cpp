// The skin-driven message box.
#include "mwt/MsgBox.h"

#include <cstdint>
#include <vector>

#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/SplitText.h"
#include "mwt/Label.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"

namespace {

// Builds a message box from one skin text, whose "|"-separated fields give icon, message, extra
// parts, buttons, modality and default button. A SHOW event names the text and makes its sender
// the listener; the parts are then shown, stacked and measured before the box takes its size and
// asks for the focus. Stylus presses and key events on the buttons go back to that listener as
// answers. The animation step toggles the blinking parts together, using the list and clock that
// the last showing set up.
constexpr int LOG_ERROR = 4;
constexpr int KEY_TAB = 9;
constexpr int KEY_LINEFEED = 10;
constexpr int KEY_UP = 1004;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;
constexpr int SHOWN_MS = 1000;
constexpr int HIDDEN_MS = 300;

MWTComponent* at(const Vector& v, int i) { return static_cast<MWTComponent*>(v.elementAt(i)); }

} // namespace

MsgBox::MsgBox() : buttons(4), blinking(4), permanent(4) {}

bool MsgBox::instanceof(int classId) const { return classId == OID_MSGBOX || MWTComponent::instanceof(classId); }

void MsgBox::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    message = dynamic_cast<Label*>(findCreatedChild(String(u"LBL_MSG"), true));
    // The rectangle is four distances: x the side margin, y the top and bottom margin, width the
    // gap between columns and buttons, height the gap between rows.
    if (Rectangle* r = getSkinRect(keyPrefix + u"PADDING"))
        margins = *r;
    // The parts visible straight after the skin is loaded are the ones every later showing starts
    // from.
    for (int i = children.size() - 1; i >= 0; --i)
        if (at(children, i)->isVisible())
            permanent.addElement(at(children, i));
    flags |= FOCUSABLE;
}

// Lays the box out from top to bottom: message, extra parts, button row. w and h grow as parts are
// placed, so the order of the blocks decides the positions.
void MsgBox::show(const String& key, bool showNow)
{
    // Permanent parts come back even when a blink had hidden them.
    for (int i = 0; i < children.size(); ++i)
        at(children, i)->setVisible(permanent.contains(at(children, i)));
    configKey = key;
    const String* text = getSkinString(key);
    // A missing text is logged but does not stop the showing: the fields then read as empty, which
    // leaves no extra parts, no buttons and no default button.
    if (!text || text->length() == 0)
        Log::getLog()->log(String(u"Msgbox: Config not found: ") + key, LOG_ERROR);
    const std::vector<String> fields = text ? splitText(*text, u'|') : std::vector<String>();
    // Fields missing at the end of the text read as empty, so a description may be cut short.
    auto field = [&fields](size_t i) { return i < fields.size() ? String(fields[i]).trim() : String(); };
    // Margins and gaps come from the skin: the layout is worked out in 64 bits and held at the int range.
    const int64_t side = margins.x, topMargin = margins.y, gapH = margins.width, gapV = margins.height;

    const String iconName = field(0);
    Rectangle* iconRect = iconName.equalsIgnoreCase(u"none") ? nullptr : getSkinRect(iconName);
    icon = iconRect ? *iconRect : Rectangle();
    // With an icon 32 wide, a gap of 8 and a side margin of 10, the text column starts at 50.
    const int64_t labelX = icon.width + gapH + side;
    int64_t w = labelX + side, h = topMargin;
    if (message) {
        // Taken from fields directly, not through field(), so spaces around the message are kept.
        const String messageText = fields.size() > 1 ? fields[1] : String();
        message->setText(&messageText, nullptr);
        message->setVisible(true);
        message->placeAt(Math::clampToInt(labelX), Math::clampToInt(topMargin));
        w = labelX + message->home.width + side;
        h = topMargin + message->home.height;
    }
    for (const String& extraName : splitText(field(2), u',')) {
        const String name = String(extraName).trim();
        if (name.length() == 0 || name.equalsIgnoreCase(u"none"))
            continue;
        MWTComponent* extra = findCreatedChild(name, true);
        if (!extra)
            continue;
        extra->setVisible(true);
        h += gapV;
        // An extra part with horizontal anchor 1 keeps its own x; the others line up with the
        // message.
        extra->placeAt(extra->getHAnchor() == 1 ? extra->home.x : Math::clampToInt(labelX), Math::clampToInt(h));
        h += extra->home.height;
        if (labelX + extra->home.width + side > w)
            w = labelX + extra->home.width + side;
    }
    buttons.removeAllElements(false);
    int64_t sum = 0;
    int tallest = 0;
    for (const String& buttonName : splitText(field(3), u',')) {
        const String name = String(buttonName).trim();
        if (name.length() == 0 || name.equalsIgnoreCase(u"none"))
            continue;
        MWTComponent* button = findCreatedChild(name, true);
        if (!button)
            continue;
        button->setVisible(true);
        // The default button takes the focus and the arrow keys move it between the buttons.
        button->flags |= FOCUSABLE;
        buttons.addElement(button);
        sum += button->home.width;
        if (button->home.height > tallest)
            tallest = button->home.height;
    }
    // n buttons count n + 1 gaps, one at each end. Two buttons 60 wide with a gap of 10 make 150;
    // in a box 200 wide the first starts at 10 + 25 = 35 and the second at 105, leaving 35 on the
    // right.
    const int64_t total = sum + (buttons.size() + 1) * gapH;
    int64_t x = gapH + (w - total) / 2;
    if (buttons.size() > 0)
        h += gapV;
    for (int i = 0; i < buttons.size(); ++i) {
        at(buttons, i)->placeAt(Math::clampToInt(x), Math::clampToInt(h));
        x += at(buttons, i)->home.width + gapH;
    }
    h += tallest + topMargin;
    if (total > w)
        w = total;
    home.width = (int16_t)Math::clampToInt(w);
    home.height = (int16_t)Math::clampToInt(h);

    blinking.removeAllElements(false);
    for (int i = children.size() - 1; i >= 0; --i) {
        MWTComponent* c = at(children, i);
        // A part blinks when the skin has a text under BLINK_ plus its name. Only visible parts
        // are taken, so this has to run after the parts of the description are shown.
        if (c->isVisible() && c->name && c->name->length() > 0 &&
            getSkinString(String(u"BLINK_") + c->name->charAt(0)))
            blinking.addElement(c);
    }
    blinkClock.start();

    modal = fields.size() > 4 && field(4).equalsIgnoreCase(u"MODAL");
    // Without a sixth field there is no default button, and the focus goes to the first button of
    // the row.
    defaultButton = fields.size() > 5 ? findCreatedChild(field(5), false) : nullptr;

    // The parent lays out again only now, when the box has its new size.
    if (parent)
        parent->layout(-1, -1);
    if (showNow) {
        setVisible(true);
        repaint();
    }
    // The capture takes hold once the box is on show, so a box opened now is modal from its first showing; a
    // description without modality lets go of a capture an earlier one took.
    if (modal && isVisible())
        capturePointer();
    else if (!modal)
        captureState = 0;
    // The GOT_FOCUS branch of handleSkinEvent passes the focus on to a button.
    requestFocus();
}

// Does nothing without a listener. The flag is true only for the button named BTN_OK; others are
// told apart by the name passed along. The event record lives on the stack, so a listener must not
// keep a pointer to it after returning.
void MsgBox::answer(int id, MWTComponent* button)
{
    if (!listener)
        return;
    const bool ok = button->name && button->name->equals(u"BTN_OK");
    Event record(this, id, &configKey);
    listener->handleSkinEvent(id, this, 0, 0, ok, button->name, &record);
}

int MsgBox::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == SHOW) {
        // The listener is set before the box opens, so an answer goes to the component that asked
        // last.
        listener = source;
        String* key = dynamic_cast<String*>(arg);
        show(key ? *key : String(), flag);
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    // Only the box's own focus event is handed on; one coming from a child is left alone.
    if (id == Event::GOT_FOCUS && source == this) {
        MWTComponent* first = defaultButton ? defaultButton : (buttons.size() > 0 ? at(buttons, 0) : nullptr);
        if (first)
            first->requestFocus();
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    // The stylus answers on the press, without waiting for the release.
    if (id == Event::MOUSE_DOWN && source && buttons.contains(source)) {
        pressedButton = source;
        answer(ANSWER_STYLUS, source);
        repaint();
        return 1;
    }
    // A key click of a button reaches the box as the button's release without a stylus press before it.
    if (id == Event::MOUSE_UP && source && buttons.contains(source) && event && event->id == Event::KEY_RELEASED) {
        answer(ANSWER_KEY, source);
        return 1;
    }
    if (id == Event::KEY_PRESSED && event) {
        if (event->nativeKey == KEY_LINEFEED && defaultButton && listener) {
            answer(ANSWER_KEY, defaultButton);
            return 1;
        }
        // The codes 1004 to 1007 are the four arrows. The event is rewritten in place as Tab, with
        // Shift for up and left, and the base class then handles it as a focus move.
        if (event->key >= KEY_UP && event->key <= KEY_RIGHT) {
            if (event->key == KEY_UP || event->key == KEY_LEFT)
                event->modifiers |= Event::SHIFT_MASK;
            event->key = KEY_TAB;
            event->id = Event::KEY_PRESSED;
        }
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void MsgBox::update(Graphics& g, bool force)
{
    // The base class draws first, otherwise its drawing could cover the icon.
    MWTComponent::update(g, force);
    if (icon.width > 0 && (isVisible() || force))
        addSurfaceRect(icon, g, nullptr, margins.x, margins.y);
}

void MsgBox::animate(SkinRP* caller)
{
    blink(caller);
    // Only the box's own skin object may drive the children; a call from another one is ignored.
    if (!caller || caller != skinRP)
        return;
    for (int i = children.size() - 1; i >= 0; --i) {
        // A part ending its slide reports the pointer's move, whose handlers may take parts out of the box.
        if (i >= children.size())
            continue;
        at(children, i)->animate(caller);
    }
}

void MsgBox::blink(SkinRP* caller)
{
    if (!caller || caller != skinRP || !isVisible() || blinking.size() == 0)
        return;
    // The last part in the list stands for all of them, as they are switched together; showing is
    // the state to change to.
    const bool showing = !at(blinking, blinking.size() - 1)->isVisible();
    // Hidden parts return once more than 300 ms have passed, shown ones go after more than 1000
    // ms.
    if (blinkClock.elapsed() <= (showing ? HIDDEN_MS : SHOWN_MS))
        return;
    for (int i = 0; i < blinking.size(); ++i) {
        at(blinking, i)->setVisible(showing);
        at(blinking, i)->repaint();
    }
    // The clock restarts at each switch, so it measures the current phase alone.
    blinkClock.start();
}
