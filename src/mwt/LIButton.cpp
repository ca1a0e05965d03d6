// The label-and-image button.
#include "mwt/LIButton.h"

#include <cstdint>
#include <initializer_list>

#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/StringTokenizer.h"
#include "mwt/Label.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"

namespace {

// Builds a button face from two child widgets, an image and a text label, both optional and both
// described by the skin. Set-up reads the arguments and a ten-number layout, creates the children
// that are wanted, then fits the button around them where its home size is negative. Each update
// copies the button's highlight, selected and disabled state into the children, moves them while
// the button is selected, runs the base button's update and moves them back, so their stored
// places hold no shift between updates.
bool present(const String& part) { return part.length() > 0 && !part.equalsIgnoreCase(u"none"); }

} // namespace

bool LIButton::instanceof(int classId) const { return classId == OID_LIBUTTON || Button::instanceof(classId); }

void LIButton::initSkin(MWTComponent* newParent, const String* skinName)
{
    Button::initSkin(newParent, skinName);
    // A named widget with a key prefix has arguments of its own under its name; otherwise the
    // plain key is used.
    String key = keyPrefix.length() > 0 && name ? *name + u"_ARGS" : String(u"ARGS");
    setArgs(getSkinString(key), u",");
    // The arguments come in the order image, font, text, and are copied because their source is
    // deleted before they are used.
    const String imageName = *nextArg();
    const String fontKey = *nextArg();
    const String text = *nextArg();
    // A layout under the widget's own name wins over the prefix's; with neither, all ten numbers
    // stay 0.
    const String* positions = name ? getSkinString(*name + u"_LIPOS") : nullptr;
    if (!positions)
        positions = getSkinString(keyPrefix + u"LIPOS");
    delete argumentSource;
    argumentSource = nullptr;
    int n[10] = {};
    if (positions) {
        StringTokenizer numbers(*positions, u",");
        for (int& v : n)
            v = numbers.nextInt();
    }
    const String shared(u"none");
    if (present(text)) {
        label = new Label;
        createdChildren.addElement(label);
        label->setHAnchor(n[4]);
        label->setVAnchor(n[5]);
        // Label::initSkin takes a negative home size as a request to fit the text, so this must
        // come before it.
        label->home.set(n[6], n[7], -1, -1);
        label->initSkin(this, &shared);
        label->setText(&text, fontKey.equalsIgnoreCase(u"none") ? nullptr : getSkinFont(fontKey));
        addChild(label, -1);
        label->setVisible(true);
    }
    if (present(imageName)) {
        image = new Button;
        createdChildren.addElement(image);
        image->setHAnchor(n[0]);
        image->setVAnchor(n[1]);
        Rectangle* r = getSkinRect(imageName + u"_S0");
        image->home.set(n[2], n[3], r ? r->width : 0, r ? r->height : 0);
        addChild(image, -1);
        // Named only while it sets up, so that its surfaces are read under the image's key.
        image->setName(imageName);
        image->initSkin(this, &shared);
        delete image->name;
        image->name = nullptr;
        image->setVisible(true);
    }
    pressShiftX = n[8];
    pressShiftY = n[9];
    focusFrame = getSkinColor(keyPrefix + u"FCCOL");
    // Needs the home sizes of both children, so it runs after they are set up.
    autoSize();
    flags &= ~FOCUSABLE;
}

// A negative home size -m asks for a fit around the parts with margin m. With width -4, an image
// 16 wide and a label 30 wide give 16 + 30 + 12 = 58 side by side, or 30 + 8 = 38 when stacked.
void LIButton::autoSize()
{
    const bool sideBySide = image && label && image->getVAnchor() == label->getVAnchor();
    const int iw = image ? image->home.width : 0, ih = image ? image->home.height : 0;
    const int lw = label ? label->home.width : 0, lh = label ? label->home.height : 0;
    if (home.width < 0) {
        const int m = -home.width;
        // Parts with anchor 1 keep their offset; the others move in by the margin.
        for (MWTComponent* p : {static_cast<MWTComponent*>(image), static_cast<MWTComponent*>(label)})
            if (p && p->getHAnchor() != 1)
                p->home.x = (int16_t)(p->home.x + m);
        home.width = (int16_t)(sideBySide ? iw + lw + 3 * m : (iw > lw ? iw : lw) + 2 * m);
    }
    if (home.height < 0) {
        const int m = -home.height;
        for (MWTComponent* p : {static_cast<MWTComponent*>(image), static_cast<MWTComponent*>(label)})
            if (p && p->getVAnchor() != 1)
                p->home.y = (int16_t)(p->home.y + m);
        home.height = (int16_t)(sideBySide ? (ih > lh ? ih : lh) + 2 * m : ih + lh + 3 * m);
    }
}

void LIButton::setText(const String* text, Font* newFont)
{
    if (!label) {
        const String shared(u"none");
        label = new Label;
        createdChildren.addElement(label);
        label->initSkin(this, &shared);
        addChild(label, -1);
        label->setVisible(true);
    }
    label->setText(text, newFont);
    repaint();
}

void LIButton::update(Graphics& g, bool force)
{
    const bool focused = skinRP && skinRP->focusOwner == this;
    const bool pressed = (flags & SELECTED) != 0;
    MWTComponent* parts[] = {image, label};
    for (MWTComponent* p : parts) {
        if (!p)
            continue;
        // Focus highlights the parts just as PRESSED does; in a label this bit picks the highlight
        // colour and SELECTED the pressed one.
        p->flags = (flags & PRESSED) || focused ? (p->flags | PRESSED) : (p->flags & ~PRESSED);
        p->setDisabled(isDisabled());
        p->flags = pressed ? (p->flags | SELECTED) : (p->flags & ~SELECTED);
        p->setLayer(1);
        // The shifts come from the skin: worked in 64 bits, wrapping to widget coordinates as any place does, so
        // that taking them back restores the parts exactly.
        if (pressed) {
            p->bounds.x = (int16_t)((int64_t)p->bounds.x + pressShiftX);
            p->bounds.y = (int16_t)((int64_t)p->bounds.y + pressShiftY);
        }
    }
    Button::update(g, force);
    // The frame goes round the label if there is one, and is drawn before the shift is undone, so
    // it follows the pressed parts.
    MWTComponent* framed = label ? static_cast<MWTComponent*>(label) : image;
    if ((isVisible() || isSliding() || force) && !isDisabled() && focusFrame && focused && framed) {
        g.setColor(Color::gray());
        g.drawRect(framed->bounds.x - 1, framed->bounds.y - 1, framed->bounds.width + 2, framed->bounds.height + 2);
    }
    for (MWTComponent* p : parts) {
        if (!p)
            continue;
        if (pressed) {
            // Wrapping is undone too: 32766 + 5 is stored as -32765, and taking 5 away gives 32766
            // again.
            p->bounds.x = (int16_t)((int64_t)p->bounds.x - pressShiftX);
            p->bounds.y = (int16_t)((int64_t)p->bounds.y - pressShiftY);
        }
        p->setLayer(0);
    }
}
