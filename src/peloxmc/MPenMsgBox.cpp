// The pen UI's message box.
#include "peloxmc/MPenMsgBox.h"

#include <algorithm>
#include <vector>

#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mbase/Log.h"
#include "mbase/SplitText.h"
#include "mwt/Label.h"
#include "mwt/SkinRP.h"
#include "peloxmc/UICommand.h"

namespace {

// Shows a message described by one skin entry and turns the user's answer into a code and a button
// name for the command in ui. The configure event starts it: configure splits the entry at the
// bars, places icon, text, further children and buttons from top to bottom, sizes the box to fit
// and collects the blinking children. After that, taps, Escape and Enter end in ui->handleEvent,
// which may delete the box. The box is reused for one message after another, so configure first
// goes back to the children that were visible when the skin was loaded.
constexpr int LOG_ERROR = 4;
constexpr int KEY_TAB = 9;
constexpr int KEY_LINEFEED = 10;
constexpr int KEY_RETURN = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_UP = 1004;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;
constexpr int SHOWN_MS = 1000;
constexpr int HIDDEN_MS = 300;

MWTComponent* at(const Vector& v, int i) { return static_cast<MWTComponent*>(v.elementAt(i)); }

} // namespace

MPenMsgBox::MPenMsgBox() : baseChildren(4), buttons(4), blinkChildren(4) {}

String MPenMsgBox::entryToken(const String& raw)
{
    int begin = 0, end = raw.length();
    while (begin < end && (raw.charAt(begin) == u' ' || raw.charAt(begin) == u'\t'))
        ++begin;
    while (end > begin && (raw.charAt(end - 1) == u' ' || raw.charAt(end - 1) == u'\t'))
        --end;
    String out;
    MWTComponent::appendUnescaped(out, raw, begin, end);
    // An escaped NUL ends the token.
    return String(out.c_str());
}

std::vector<String> MPenMsgBox::entryTokens(const String* entry)
{
    std::vector<String> tokens;
    if (entry)
        for (const String& raw : splitText(*entry, u'|'))
            tokens.push_back(entryToken(raw));
    // This only ever lengthens the list: two tokens become six, seven stay seven. Callers can
    // therefore index 0 to 5 without a check.
    tokens.resize(std::max<size_t>(tokens.size(), 6));
    return tokens;
}

Rectangle MPenMsgBox::iconOf(MWTComponent* box, const String& key)
{
    Rectangle* r = key.equalsIgnoreCase(u"none") || key.length() == 0 ? nullptr : box->getSkinRect(key);
    return r ? *r : Rectangle();
}

void MPenMsgBox::showOnlyBaseChildren(MWTComponent* box, const Vector& base)
{
    // A base child that blinks may be in its hidden phase: it shows again, as base children always do.
    for (int i = 0; i < box->children.size(); ++i)
        at(box->children, i)->setVisible(base.contains(at(box->children, i)));
}

bool MPenMsgBox::instanceof(int classId) const
{
    return classId == OID_MPENMSGBOX || MWTComponent::instanceof(classId);
}

// The visible children are recorded here, before the first configure shows any others. Recorded
// later, the parts of one message would count as base children and stay on view in the next.
void MPenMsgBox::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    message = dynamic_cast<Label*>(findOptionalChild(String(u"LBL_MSG")));
    if (Rectangle* r = getSkinRect(keyPrefix + u"PADDING"))
        margins = *r;
    for (int i = 0; i < children.size(); ++i)
        if (at(children, i)->isVisible())
            baseChildren.addElement(at(children, i));
    flags |= FOCUSABLE;
}

// Case is ignored: "btn_no" gives 5, "BTN_OK" gives 4. An empty name, as for a button without one,
// gives 4 as well.
int MPenMsgBox::codeOf(const String& name)
{
    for (const MCHAR* leaving : {u"BTN_NO", u"BTN_CANCEL", u"BTN_CLOSE", u"BTN_EXIT"})
        if (name.equalsIgnoreCase(leaving))
            return 5;
    return 4;
}

// w and h grow as the parts are placed: w is the widest part with its margins, h the bottom edge
// so far. On a missing entry the method returns false, but the earlier message's children are
// already hidden and configKey already names the new key.
bool MPenMsgBox::configure(const String& key, const String* text, bool showNow)
{
    showOnlyBaseChildren(this, baseChildren);
    configKey = key;
    const String* entry = getSkinString(key);
    if (!entry) {
        Log::getLog()->log(
            String(u"****** SEVERE ERROR ****** MPenMsgBox::handleSkinEvent unknown configuration: ") + key,
            LOG_ERROR);
        return false;
    }
    const std::vector<String> tokens = entryTokens(entry);
    const int marginX = margins.x, marginY = margins.y, gapW = margins.width, gapH = margins.height;

    icon = iconOf(this, tokens[0]);

    // The icon is drawn from the left margin, so it ends where the label begins: with an icon 32
    // wide and a margin of 8 it covers 8 to 40, and labelX is 40. Without an icon the label starts
    // at the margin.
    const int labelX = icon.width + marginX;
    int w = labelX + marginX, h = marginY;
    if (message) {
        // A text handed in replaces the entry's own. Its bars become line breaks, since it is not
        // split into tokens.
        const String shown = text ? text->replace(u'|', u'\n') : tokens[1];
        message->setText(&shown, nullptr);
        message->setVisible(true);
        message->placeAt(labelX, marginY);
        w = message->home.width + labelX + marginX;
        h = marginY + message->home.height;
    }
    for (const String& raw : splitText(tokens[2], u',')) {
        const String name = entryToken(raw);
        if (name.length() == 0 || name.equalsIgnoreCase(u"none"))
            continue;
        MWTComponent* extra = findCreatedChild(name, true);
        if (!extra)
            continue;
        extra->setVisible(true);
        h += gapH;
        // A child with horizontal anchor 1 keeps its own x; the others line up with the label.
        extra->placeAt(extra->getHAnchor() == 1 ? extra->home.x : labelX, h);
        h += extra->home.height;
        if (extra->home.width + labelX + marginX > w)
            w = extra->home.width + labelX + marginX;
    }
    // The list only refers to children of the box, so it is emptied without deleting them.
    buttons.removeAllElements(false);
    int sum = 0, tallest = 0;
    for (const String& raw : splitText(tokens[3], u',')) {
        const String name = entryToken(raw);
        if (name.length() == 0 || name.equalsIgnoreCase(u"none"))
            continue;
        MWTComponent* button = findCreatedChild(name, true);
        // A button named again keeps its first place in the row.
        if (!button || buttons.contains(button))
            continue;
        button->setVisible(true);
        // The arrow keys move the focus between the buttons.
        button->flags |= FOCUSABLE;
        buttons.addElement(button);
        sum += button->home.width;
        if (button->home.height > tallest)
            tallest = button->home.height;
    }
    if (buttons.size() > 0) {
        // Buttons of 80 and 60 with a gap of 10 make a total of 150. The box becomes at least 170
        // wide, and at that width the buttons start at 10 and 100.
        const int total = sum + (buttons.size() - 1) * gapW;
        if (total + 2 * gapW > w)
            w = total + 2 * gapW;
        h += gapH;
        int x = (w - total) / 2;
        for (int i = 0; i < buttons.size(); ++i) {
            at(buttons, i)->placeAt(x, h);
            x += at(buttons, i)->home.width + gapW;
        }
    }
    // h was the top of the button row. The tallest button and the bottom margin complete the
    // height; without buttons tallest is 0.
    h += marginY + tallest;
    home.width = static_cast<int16_t>(w);
    home.height = static_cast<int16_t>(h);

    // Collected after all parts are shown, so the blinking children start in the same phase.
    // blinkStep reads the phase from the first element and relies on that.
    blinkChildren.removeAllElements(false);
    for (int i = children.size() - 1; i >= 0; --i) {
        MWTComponent* c = at(children, i);
        if (c->isVisible() && c->name && getSkinString(String(u"BLINK_") + *c->name))
            blinkChildren.addElement(c);
    }
    blinkClock.start();

    modal = tokens[4].equalsIgnoreCase(u"MODAL");
    const String defaultName = tokens[5];
    defaultButton = defaultName.length() > 0 ? findCreatedChild(defaultName, false) : nullptr;

    // The box has a new home size, which the parent must take into account before the box is
    // shown.
    if (parent)
        parent->layout(-1, -1);
    if (showNow) {
        setVisible(true);
        repaint();
    }
    // Input goes to a modal box on show: it and its ancestors lead the pointer to it.
    if (modal && isVisible())
        capturePointer();
    activate();
    requestFocus();
    return true;
}

void MPenMsgBox::activate() {}

// The buttons are tried in row order. A notice with BTN_OK alone has no button of code 5, so
// Escape presses that one and the command gets 4.
MWTComponent* MPenMsgBox::leavingButton() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (at(buttons, i)->name && codeOf(*at(buttons, i)->name) == 5)
            return at(buttons, i);
    return buttons.size() == 1 ? at(buttons, 0) : nullptr;
}

MWTComponent* MPenMsgBox::focusButton() const
{
    return defaultButton ? defaultButton : (buttons.size() > 0 ? at(buttons, 0) : nullptr);
}

int MPenMsgBox::handleSkinEvent(int id, MWTComponent* from, int x, int y, bool flag, Object* arg, Event* event)
{
    // Here flag means show at once. The result 0 tells the sender that the skin has no entry for
    // the key, and a missing key is looked up as an empty one.
    if (id == EVENT_CONFIGURE) {
        String* key = dynamic_cast<String*>(arg);
        const String* text = event ? dynamic_cast<String*>(event->arg) : nullptr;
        return configure(key ? *key : String(), text, flag) ? 1 : 0;
    }
    if (id == Event::GOT_FOCUS && from == this) {
        if (MWTComponent* first = focusButton())
            first->requestFocus();
        return MWTComponent::handleSkinEvent(id, from, x, y, flag, arg, event);
    }
    if (id == Event::MOUSE_UP && from && buttons.contains(from)) {
        // A press released outside the button is no answer.
        if (!flag || !ui)
            return 1;
        // The command may close and delete the box: this call is the box's last touch of itself.
        const String name = from->name ? *from->name : String();
        // name is a local copy, so its characters stay valid during the call even if the button is
        // deleted. They are gone afterwards: a command that needs the name longer must copy it.
        ui->handleEvent(codeOf(name), reinterpret_cast<MWORD>(name.c_str()), this);
        return 1;
    }
    if (id == Event::KEY_PRESSED && event) {
        // Escape answers as a tap on the button that declines or leaves, or on the only button of a notice.
        MWTComponent* leaving = event->key == KEY_ESCAPE ? leavingButton() : nullptr;
        if (leaving && ui) {
            // The command may close and delete the box: this call is the box's last touch of itself.
            const String name = leaving->name ? *leaving->name : String();
            ui->handleEvent(codeOf(name), reinterpret_cast<MWORD>(name.c_str()), this);
            return 1;
        }
        // The box keeps the focus (its buttons take none): Enter answers as a tap on the button the focus
        // would go to, the default one or else the first.
        MWTComponent* answer = focusButton();
        if ((event->nativeKey == KEY_LINEFEED || event->key == KEY_RETURN) && answer && ui) {
            // The command may close and delete the box: this call is the box's last touch of itself.
            const String name = answer->name ? *answer->name : String();
            ui->handleEvent(codeOf(name), reinterpret_cast<MWORD>(name.c_str()), this);
            return 1;
        }
        // The event is changed in place before the base sees it: 1004 and 1006 become Shift+Tab
        // and go back, 1005 and 1007 become Tab and go forward.
        if (event->key >= KEY_UP && event->key <= KEY_RIGHT) {
            if (event->key == KEY_UP || event->key == KEY_LEFT)
                event->modifiers |= Event::SHIFT_MASK;
            event->key = KEY_TAB;
        }
    }
    return MWTComponent::handleSkinEvent(id, from, x, y, flag, arg, event);
}

void MPenMsgBox::update(Graphics& g, bool force)
{
    MWTComponent::update(g, force);
    if (icon.width > 0 && (isVisible() || force))
        addSurfaceRect(icon, g, nullptr, margins.x, margins.y);
}

void MPenMsgBox::animate(SkinRP* caller)
{
    blink(caller);
    MWTComponent::animate(caller);
}

void MPenMsgBox::blink(SkinRP* caller)
{
    if (!caller || caller != skinRP || !isVisible())
        return;
    blinkStep(blinkChildren, blinkClock);
}

void MPenMsgBox::blinkStep(Vector& children, Stopwatch& clock)
{
    if (children.size() == 0)
        return;
    // showing is the state to switch to, not the present one. Hidden children wait until more than
    // 300 ms have passed, visible ones until more than 1000 ms have.
    const bool showing = !at(children, 0)->isVisible();
    if (clock.elapsed() <= (showing ? HIDDEN_MS : SHOWN_MS))
        return;
    for (int i = 0; i < children.size(); ++i) {
        at(children, i)->setVisible(showing);
        at(children, i)->repaint();
    }
    clock.start();
}
