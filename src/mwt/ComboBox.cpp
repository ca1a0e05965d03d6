// A field with a pop-up list.
#include "mwt/ComboBox.h"

#include <cstdint>
#include <initializer_list>

#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mwt/ImageResource.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"

namespace {

constexpr int OPAQUE = 256;
constexpr int KEY_RETURN = 13;
constexpr int KEY_UP = 1004;
constexpr int KEY_DOWN = 1005;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;
// The pop-up starts this far right of the box's left edge.
constexpr int POPUP_INDENT = 20;

} // namespace

ComboBox::ComboBox() : ownedImages(4) {}

ComboBox::~ComboBox()
{
    // This list holds only the copies made in initSkin; images that other callers hand to addItem
    // are not in it.
    ownedImages.removeAllElements(true);
}

bool ComboBox::instanceof(int classId) const { return classId == OID_COMBOBOX || MWTComponent::instanceof(classId); }

String ComboBox::arg()
{
    // A missing argument reads as an empty string, so initSkin can take its arguments without
    // checking how many there are.
    const String* a = argumentSource && argumentSource->hasMoreTokens() ? nextArg() : nullptr;
    return a ? *a : String();
}

void ComboBox::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    // A box named Zip with a key prefix reads Zip_ARGS and Zip_ITEMS; without a name or prefix it
    // reads ARGS and ITEMS.
    const String base = keyPrefix.length() > 0 && name ? *name + u"_" : String();
    setArgs(getSkinString(base + u"ARGS"), u",");
    // "none" marks a part the skin leaves out (a field without a look of its own while it has the focus).
    auto part = [this](const String& partName) {
        return partName.equalsIgnoreCase(u"none") ? nullptr : findCreatedChild(partName, true);
    };
    // The arguments are taken by position: field, focus field, extra part, pop-up, one that is
    // skipped, pop-up height, empty image, empty text. Adding or moving a call shifts those after
    // it.
    field = part(arg());
    currentField = field;
    if (field)
        field->setVisible(true);
    focusField = part(arg());
    const String extraName = arg();
    extra = part(extraName);
    if (extra)
        extra->setVisible(true);
    // When this yields no List, popup stays null: the box then holds no items and select ends at
    // the empty text.
    popup = dynamic_cast<List*>(createChildNoInit(arg()));
    if (popup) {
        popup->setVAnchor(5);
        popup->home.x = home.x;
        popup->home.width = home.width;
    }
    arg();
    // Zero or more is the height itself, a negative value a number of rows: -5 with rows 12 high
    // opens a list 60 high.
    popupHeight = Integer::parseInt(arg());
    // The empty image is named like the items' images: a skin image rectangle.
    const String emptyImageName = arg();
    emptyImage = emptyImageName.length() > 0 ? getSkinRect(emptyImageName) : nullptr;
    emptyText = arg();
    delete argumentSource;
    // Set to null as well, because arg tests the pointer before it reads.
    argumentSource = nullptr;
    flags |= FOCUSABLE;
    // The parts give up the focus so that the box itself receives it and can swap field and
    // focusField in handleSkinEvent.
    for (MWTComponent* part : {field, focusField, extra})
        if (part)
            part->flags &= ~FOCUSABLE;
    listener = newParent;
    if (popup)
        popup->listener = this;
    selected = -1;
    if (const String* items = getSkinString(base + u"ITEMS")) {
        StringTokenizer t(*items, u"|");
        // The first token is the index to select, then come pairs of image key and text:
        // "1|A|One|B|Two" selects Two. A last key without a text adds an item with an empty one.
        selected = Integer::parseInt(t.nextToken(true));
        while (t.hasMoreTokens()) {
            const String key = t.nextToken(true);
            const String text = t.hasMoreTokens() ? String(t.nextToken(true)) : String();
            Rectangle* image = getSkinRectCopy(key);
            if (image)
                ownedImages.addElement(image);
            addItem(text, image);
        }
    }
    // Comes after the items and the listener are set: the index is checked against the items, and
    // the parent is told of the first choice.
    select(selected, true);
}

void ComboBox::addItem(const String& text, Rectangle* image)
{
    if (popup)
        popup->addItem(text, image);
}

void ComboBox::showText(const String& text)
{
    // Only an LIButton with a label can show the text; with another kind of field, or none, the
    // call does nothing.
    LIButton* li = dynamic_cast<LIButton*>(currentField);
    if (li && li->label)
        li->label->setText(&text, nullptr);
}

void ComboBox::select(int index, bool notify)
{
    const int count = popup ? popup->items.size() : 0;
    // An index outside the list selects nothing: with 3 items, both 3 and -1 give selected -1, the
    // empty text and the empty image.
    if (index >= 0 && index < count) {
        selected = index;
        showText(popup->itemAt(index));
        currentImage = static_cast<Rectangle*>(popup->images.elementAt(index));
        layout(-1, -1);
    } else {
        selected = -1;
        showText(emptyText);
        currentImage = emptyImage;
    }
    if (popup)
        popup->select(selected, 0, true);
    // The listener gets the index as it was passed, so with 3 items a 7 arrives as 7 although
    // selected is -1.
    if (notify && listener)
        listener->handleSkinEvent(SELECTED_EVENT, this, index, 0, false, nullptr, nullptr);
    repaint();
}

void ComboBox::selectItem(const Object* object, bool notify)
{
    select(popup ? popup->indexOf(object) : -1, notify);
}

void ComboBox::clear(bool notify)
{
    // The pop-up lets go of its items before the rectangles they point to are removed. The select
    // that follows replaces currentImage, which may point to one of them too.
    if (popup)
        popup->removeAll();
    ownedImages.removeAllElements(true);
    select(-1, notify);
}

bool ComboBox::isOpen() const { return popup && popup->parent && popup->isVisible(); }

void ComboBox::open()
{
    if (!popup || !parent || isOpen())
        return;
    // This call has its counterpart at the end of close, which passes true; a way of closing that
    // skips it would leave the native controls hidden.
    if (hidesNative && skinRP && skinRP->root)
        syncNativeVisibility(skinRP->root, false);
    // The list becomes a child of the box's parent, so it can reach beyond the box and is placed
    // in the same coordinates as the box's own bounds.
    parent->addChild(popup, -1);
    // Rows and their count come from the skin: the product is taken in 64 bits and held at the int range.
    const int h = popupHeight >= 0 ? popupHeight : Math::clampToInt(-(int64_t)popupHeight * popup->rowHeight);
    // From the indent to the box's right edge, and never past the parent's right edge.
    const int x = bounds.x + POPUP_INDENT;
    // A box at 10 and 100 wide in a parent 90 wide gives x 30 and right 90, so the list is 60
    // wide. The width stops at 0 when the indent passes the right edge.
    int right = bounds.x + bounds.width;
    if (right > parent->bounds.width)
        right = parent->bounds.width;
    const int w = right - x > 0 ? right - x : 0;
    // The place is the pop-up's home as well, so that the parent's layout keeps it there.
    popup->home.x = (int16_t)x;
    popup->home.width = (int16_t)w;
    popup->setBounds(x, bounds.y + bounds.height, w, h);
    popup->setLayer(3);
    popup->listener = this;
    popup->setVisible(true);
    popup->layout(-1, -1);
    popup->select(selected, 0, true);
    // With the focus in the list, its loss is reported back to this box, which then closes the
    // list.
    popup->requestFocus();
}

void ComboBox::close(bool focusLeaving)
{
    if (!isOpen())
        return;
    // Read before the list is hidden and removed, since that can change who owns the focus.
    MWTComponent* owner = skinRP ? skinRP->focusOwner : nullptr;
    const bool hadFocus = owner && (owner == popup || popup->isAncestorOf(owner));
    // The pop-up has heard its loss and the widget taking the focus becomes its owner next: hidden, the pop-up hands
    // the focus to nobody, else that one would take it without ever hearing it lost again.
    if (hadFocus && focusLeaving)
        skinRP->focusOwner = nullptr;
    popup->setVisible(false);
    // Kept aside, because the parent must still be repainted where the list was after the list has
    // left it.
    MWTComponent* holder = popup->parent;
    holder->removeChild(popup);
    holder->repaint(popup->bounds.x, popup->bounds.y, popup->bounds.width, popup->bounds.height);
    // After a choice or a click the box takes the focus back; when another widget is taking it,
    // the box must not pull it away.
    if (hadFocus && !focusLeaving)
        requestFocus();
    if (hidesNative && skinRP && skinRP->root)
        syncNativeVisibility(skinRP->root, true);
}

int ComboBox::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case Event::GOT_FOCUS:
        if (source != this)
            break;
        // The current part is changed before select runs, so that the text and image go to the
        // part about to be shown. Losing the focus works the same way round.
        currentField = focusField ? focusField : field;
        select(selected, false);
        if (field && focusField) {
            field->setVisible(false);
            focusField->setVisible(true);
        }
        return 1;
    case Event::LOST_FOCUS: {
        if (popup && source == popup) {
            MWTComponent* next = dynamic_cast<MWTComponent*>(arg);
            // Focus that moves to the box, one of its parts or within the list leaves the list
            // open.
            const bool inside = next && (next == this || isAncestorOf(next) || next == popup || popup->isAncestorOf(next));
            // When the focus goes to nothing, or to a widget that cannot take it, close gets false
            // and the box takes the focus back.
            if (!inside)
                close(next && next->isFocusable());
            if (parent)
                parent->repaint();
            return 1;
        }
        currentField = field;
        select(selected, false);
        if (field && focusField) {
            field->setVisible(true);
            focusField->setVisible(false);
        }
        return 1;
    }
    case Event::MOUSE_DOWN:
        // Only a press on the field or focus field opens or closes the list; elsewhere on the box
        // it is used up without effect.
        if ((field && field->contains(x, y)) || (focusField && focusField->contains(x, y))) {
            if (isOpen())
                close();
            else
                open();
        }
        return 1;
    case SELECTED_EVENT:
        if (!popup || source != popup)
            break;
        // Here x is the row and y tells how it was chosen: 0, Return and the action key also close
        // the list, while other values change the selection and leave it open.
        select(x, true);
        if (y == 0 || y == KEY_RETURN || y == KEY_ACTION)
            close();
        return 1;
    case Event::KEY_PRESSED:
        if (!event || !popup)
            break;
        // A key the list leaves comes back to the box: it is not handed to the list again.
        if (source == popup)
            break;
        // The key is not used up by opening the list; the tests below still decide where it goes.
        if (event->key == KEY_ACTION)
            open();
        // Under cursor focus only left and right reach the list, rewritten in the event itself as
        // up and down. Other keys go to the base class.
        if (hasCursorFocus()) {
            if (event->key == KEY_LEFT)
                event->key = KEY_UP;
            else if (event->key == KEY_RIGHT)
                event->key = KEY_DOWN;
            else
                break;
        }
        return popup->handleSkinEvent(id, popup, x, y, flag, arg, event);
    default:
        break;
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void ComboBox::update(Graphics& g, bool force)
{
    for (MWTComponent* part : {extra, currentField}) {
        if (!part)
            continue;
        // The pressed and disabled states belong to the box and are copied to its parts before the
        // base update, so that they match it when drawn.
        part->flags = (flags & PRESSED) ? (part->flags | PRESSED) : (part->flags & ~PRESSED);
        part->flags = (flags & DISABLED) ? (part->flags | DISABLED) : (part->flags & ~DISABLED);
    }
    MWTComponent::update(g, force);
    LIButton* li = dynamic_cast<LIButton*>(currentField);
    if (!(isVisible() || force) || !currentImage || !li || !li->image || !skin || !skin->image)
        return;
    // Drawn after the base update so that the item's image lies on top of the field. Its place
    // adds two offsets: a field at 4 with its image at 3 draws at 7.
    skin->image->drawRegion(currentImage, &g, li->bounds.x + li->image->bounds.x, li->bounds.y + li->image->bounds.y,
                            OPAQUE);
}
