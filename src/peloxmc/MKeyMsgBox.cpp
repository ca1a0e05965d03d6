// The keypad's message box.
#include "peloxmc/MKeyMsgBox.h"

#include <vector>

#include "mawt/Event.h"
#include "mbase/SplitText.h"
#include "mwt/Label.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"

namespace {

// Shows a message described by one skin entry, with its icon, text, extra children and up to two
// soft-key buttons. An EVENT_CONFIGURE event leads to configure, which rebuilds the box from the
// entry's tokens, stacks its parts downwards and sets its height. onShow then labels the soft keys
// from buttons, and handleSkinEvent looks up the same list to report the pressed one to the
// command. The list's order links them: index 0 is the left key, index 1 the right.
MWTComponent* at(const Vector& v, int i) { return static_cast<MWTComponent*>(v.elementAt(i)); }

} // namespace

MKeyMsgBox::MKeyMsgBox() { flags |= FOCUSABLE; }

// Only the button names are owned strings; the other vectors point to children.
MKeyMsgBox::~MKeyMsgBox() { buttons.removeAllElements(true); }

bool MKeyMsgBox::instanceof(int classId) const
{
    return classId == OID_KEYPAD_MSGBOX || classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

void MKeyMsgBox::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    message = dynamic_cast<Label*>(findCreatedChild(String(u"LBL_MSG"), true));
    if (Rectangle* r = getSkinRect(keyPrefix + u"PADDING"))
        padding = *r;
    // Records the children visible right after set-up. configure returns to this set, so extras of
    // an earlier message do not remain.
    for (int i = 0; i < children.size(); ++i)
        if (at(children, i)->isVisible())
            baseChildren.addElement(at(children, i));
}

const String* MKeyMsgBox::buttonAt(int i) const
{
    // Null past the end, which callers read as no button on that side.
    return i < buttons.size() ? static_cast<const String*>(buttons.elementAt(i)) : nullptr;
}

void MKeyMsgBox::configure(const String& key, const String* text, bool showNow)
{
    MPenMsgBox::showOnlyBaseChildren(this, baseChildren);
    // A message the skin does not define reads as empty tokens: no text, no children, no buttons.
    const std::vector<String> tokens = MPenMsgBox::entryTokens(getSkinString(key));
    // Token order: icon, text, extra children, buttons, modality, default child.
    icon = MPenMsgBox::iconOf(this, tokens[0]);
    const int gap = padding.height;
    const int labelX = padding.x;
    // Running height of the stack. With padding.y 4, an icon 20 high and a gap of 3, the message
    // starts at 27; without an icon it starts at 4.
    int height = padding.y + (icon.height > 0 ? icon.height + gap : 0);
    if (message) {
        // A text passed in replaces the skin's, and each | in it starts a new line.
        const String shown = text ? text->replace(u'|', u'\n') : tokens[1];
        message->setText(&shown, nullptr);
        message->setVisible(true);
        message->placeAt(labelX, height);
        height += message->home.height;
    }
    for (const String& raw : splitText(tokens[2], u',')) {
        const String name = MPenMsgBox::entryToken(raw);
        if (name.length() == 0 || name.equalsIgnoreCase(u"none"))
            continue;
        MWTComponent* extra = findCreatedChild(name, true);
        if (!extra)
            continue;
        extra->setVisible(true);
        height += gap;
        // A child with horizontal anchor 1 keeps its own x; others line up with the message.
        extra->placeAt(extra->getHAnchor() == 1 ? extra->home.x : labelX, height);
        height += extra->home.height;
    }
    // Emptied without deleting, since the entries are the box's own children.
    blinkChildren.removeAllElements(false);
    for (int i = children.size() - 1; i >= 0; --i) {
        MWTComponent* c = at(children, i);
        if (c->isVisible() && c->name && getSkinString(String(u"BLINK_") + *c->name))
            blinkChildren.addElement(c);
    }
    blinkClock.start();
    height += gap;

    // The names only label the soft keys: no button child shows.
    buttons.removeAllElements(true);
    for (const String& raw : splitText(tokens[3], u',')) {
        // There are only two soft keys, so further names are dropped.
        if (buttons.size() == 2)
            break;
        const String name = MPenMsgBox::entryToken(raw);
        if (name.length() == 0)
            continue;
        // A leading "none" is stored as a placeholder rather than skipped. With "none,MB_OK" the
        // second name stays at index 1 and so on the right key.
        buttons.addElement(new String(buttons.isEmpty() && name.equalsIgnoreCase(u"none") ? String(NO_BUTTON) : name));
    }
    modal = tokens[4].equalsIgnoreCase(u"MODAL");
    const String defaultName = tokens[5];
    defaultChild = defaultName.length() > 0 ? findCreatedChild(defaultName, false) : nullptr;

    // Anchored to the bottom over the soft keys: the box's layout rectangle keeps its distance from there.
    MKeyPanel* panel = MKeyPanel::holding(this);
    const MWTComponent* softKey = panel ? panel->getLeftSoftKey() : nullptr;
    home.x = 0;
    home.width = 0;
    // With a soft key 20 high, padding.y 4 and height 60 this gives 20 + 8 + 60 = 88.
    home.y = static_cast<int16_t>((softKey ? softKey->bounds.height : 0) + 2 * padding.y + height);
    if (parent)
        parent->layout(-1, -1);
    if (showNow) {
        setVisible(true);
        repaint();
    }
    // The pointer is captured only for a visible box; a hidden one would hold it unseen.
    if (modal && isVisible())
        capturePointer();
    // Called directly because a box that is already showing needs its soft keys relabelled for the
    // new buttons.
    onShow();
    requestFocus();
}

void MKeyMsgBox::onShow()
{
    MKeyPanel* panel = MKeyPanel::holding(this);
    if (!panel)
        return;
    const String* left = buttonAt(0);
    const String* right = buttonAt(1);
    // The placeholder is no skin key, so the left text stays null.
    const String* leftText = left && !left->equals(NO_BUTTON) ? getSkinString(*left) : nullptr;
    const String* rightText = right ? getSkinString(*right) : nullptr;
    panel->setSoftKeyTexts(leftText, rightText);
}

int MKeyMsgBox::handleSkinEvent(int id, MWTComponent* from, int x, int y, bool flag, Object* arg, Event* event)
{
    // arg carries the entry's key, event->arg an optional text, and flag whether to show the box
    // at once.
    if (id == EVENT_CONFIGURE) {
        String* key = dynamic_cast<String*>(arg);
        const String* text = event ? dynamic_cast<String*>(event->arg) : nullptr;
        configure(key ? *key : String(), text, flag);
        return 1;
    }
    // While modal, id 505 captures the pointer again and the other ids in this range clear
    // captureState. Neither returns, so the event still reaches the code below.
    if (modal && id >= 500 && id <= 599) {
        if (id == 505)
            capturePointer();
        else
            captureState = 0;
    }
    if (id == Event::KEY_PRESSED && event && (event->key == MKeyPanel::KEY_SOFT_LEFT || event->key == MKeyPanel::KEY_SOFT_RIGHT)) {
        const String* chosen = buttonAt(event->key == MKeyPanel::KEY_SOFT_LEFT ? 0 : 1);
        // A key without a button is still consumed.
        if (!chosen || chosen->equals(NO_BUTTON) || !ui)
            return 1;
        // The command may close and delete the box: this call is the box's last touch of itself.
        const String name = *chosen;
        // The characters come from a local copy, so they outlive a deletion of buttons during the
        // call, but not the call itself.
        ui->handleEvent(MPenMsgBox::codeOf(name), reinterpret_cast<MWORD>(name.c_str()), this);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, from, x, y, flag, arg, event);
}

void MKeyMsgBox::update(Graphics& g, bool force)
{
    MCDialog::update(g, force);
    // Drawn after the base update, so it lies on top, and centred: a box 200 wide and an icon 40
    // wide give x = 80.
    if (icon.width > 0 && (isVisible() || force))
        addSurfaceRect(icon, g, nullptr, (bounds.width - icon.width) / 2, padding.y);
}

void MKeyMsgBox::animate(SkinRP* caller)
{
    // Blinks only on calls from the box's own skin; a null caller does not advance it.
    if (caller && caller == skinRP && isVisible())
        MPenMsgBox::blinkStep(blinkChildren, blinkClock);
    MCDialog::animate(caller);
}
