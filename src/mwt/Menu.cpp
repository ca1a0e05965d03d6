// The skin-driven pop-up menu.
#include "mwt/Menu.h"

#include <cstdint>
#include <vector>

#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mwt/Button.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/MenuAccelerator.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"

namespace {

// Builds a menu from one skin string and runs it as a pop-up on the root panel. initSkin must come
// first, as it provides the templates, sizes and insets; setMenu then parses the entries and
// addItem turns them into widgets, adding up the size that show uses. Submenus are menus of their
// own, kept in a table by the item that opens them. Showing puts a menu into the root panel's tree
// and hiding takes it out, along with the chain of open menus above and below. Pointer and key
// events end in report, which tells the listener.
constexpr int LOG_ERROR = 4;

MWTComponent* childAt(const Vector& v, int i) { return static_cast<MWTComponent*>(v.elementAt(i)); }

// The next token of t, trimmed and copied; empty when none is left.
String token(StringTokenizer& t) { return t.hasMoreTokens() ? String(t.nextToken(true)) : String(); }

} // namespace

Menu::Menu() : submenus(50, 1.5), accelerators(8) {}

// The templates were taken out of the created children, so clear does not reach them and they are
// deleted here.
Menu::~Menu()
{
    clear();
    delete itemTemplate;
    delete separatorTemplate;
    delete submenuItemTemplate;
    if (ownsInsets)
        delete insets;
}

bool Menu::instanceof(int classId) const { return classId == OID_MENU || MWTComponent::instanceof(classId); }

// Creates the named child and takes it off the list of created children, which clear empties. From
// then on the menu itself owns the template.
MWTComponent* Menu::takeTemplate(const String& templateName)
{
    MWTComponent* t = templateName.length() > 0 ? createChildNoInit(templateName) : nullptr;
    if (t)
        createdChildren.removeElement(t, false);
    return t;
}

void Menu::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    const String key = keyPrefix.length() == 0 ? String(u"MENU_ARGS") : (name ? *name : String()) + u"_MENU_ARGS";
    const String* args = getSkinString(key);
    StringTokenizer t(args ? *args : String(), u",");
    // The arguments are read strictly in order. "item,sub,line,dot,20,6,-4" names the three
    // templates and the default icon, then sets item height 20, separator height 6 and submenu
    // offset -4.
    itemTemplate = takeTemplate(token(t));
    submenuItemTemplate = takeTemplate(token(t));
    separatorTemplate = takeTemplate(token(t));
    defaultIcon = token(t);
    itemHeight = Integer::parseInt(token(t));
    separatorHeight = Integer::parseInt(token(t));
    submenuOffset = Integer::parseInt(token(t));
    insets = getSkinRect(keyPrefix + u"MENU_INS");
    // show and setVisible use the insets without a test, so an empty rectangle stands in when the
    // skin has none.
    if (!insets) {
        insets = new Rectangle;
        ownsInsets = true;
    }
    flags |= FOCUSABLE;
}

// A template serves only by its name: each call has the skin create a fresh widget of that name,
// which joins the created children.
MWTComponent* Menu::makeFrom(MWTComponent* templ)
{
    return templ && templ->name ? createChildNoInit(*templ->name) : nullptr;
}

// Separators are known by their template's name alone, so an item given that same name would be
// laid out with the separator's height.
bool Menu::isSeparator(MWTComponent* child) const
{
    return separatorTemplate && separatorTemplate->name && child->name && child->name->equals(separatorTemplate->name);
}

// Guards against endless building. If menu A opens B and an entry of B names A again, the walk
// from B up to A finds the key. It ends at the first ancestor that is not a menu.
bool Menu::builtFrom(const String& key) const
{
    // A submenu under construction has the menu that makes it as its parent.
    for (const MWTComponent* w = this; w; w = w->parent) {
        const Menu* m = dynamic_cast<const Menu*>(w);
        if (!m)
            return false;
        if (m->menuKey.equals(&key))
            return true;
    }
    return false;
}

bool Menu::isChild(MWTComponent* w) const { return w && children.contains(w); }

void Menu::setMenu(const String& configKey, MWTComponent* newListener)
{
    listener = newListener;
    const String* text = getSkinString(configKey);
    clear();
    // Set before the items are added, because builtFrom compares the submenu keys of the entries
    // with it.
    menuKey = configKey;
    focusedItem = nullptr;
    if (!text)
        return;
    int counter = 0;
    // Entries are split at "|" and their parts at ",": the text, then in any order "#" with a
    // submenu key, "*" with a key hint, "!" with a name, or an icon without a mark.
    // "Save,disk,!save|---|More,#MORE" gives an item named save, a separator and an item with a
    // submenu. Of repeated parts the last counts.
    StringTokenizer entries(*text, u"|");
    while (entries.hasMoreTokens()) {
        const String entry = token(entries);
        StringTokenizer parts(entry, u",");
        const String itemText = token(parts);
        if (itemText.equals(u"---")) {
            addSeparator();
            continue;
        }
        String submenuKey, icon, itemName;
        MenuAccelerator* hint = nullptr;
        while (parts.hasMoreTokens()) {
            const String part = token(parts);
            // A part of blanks alone names nothing.
            if (part.length() == 0)
                continue;
            const String rest = part.substring(1);
            switch (part.charAt(0)) {
            case u'#':
                submenuKey = rest;
                break;
            case u'*':
                // The earlier hint is already among the created children, so it is deleted rather
                // than just forgotten.
                if (hint)
                    deleteChild(hint);
                hint = dynamic_cast<MenuAccelerator*>(createChildNoInit(String(u"ACCELERATOR")));
                if (hint)
                    hint->setAccelerator(rest);
                break;
            case u'!':
                itemName = rest;
                break;
            default:
                icon = part;
                break;
            }
        }
        MWTComponent* item;
        if (submenuKey.length() > 0) {
            // A key hint of an entry with a submenu is not attached.
            if (hint)
                deleteChild(hint);
            item = addItem(itemText, String(), submenuKey, nullptr, nullptr, -1);
        } else {
            item = addItem(itemText, icon.length() > 0 ? icon : defaultIcon, String(), nullptr, hint, -1);
        }
        if (item)
            item->setName(itemName.length() > 0 ? itemName : configKey + counter);
        ++counter;
    }
}

// Makes the item, widens the menu where needed, adds to its height and links a submenu. The
// submenu is either built here from its key or handed in ready. Null when the template is missing,
// and nothing is added then.
MWTComponent* Menu::addItem(const String& text, const String& iconName, const String& submenuConfigKey,
                            Menu* submenu, MenuAccelerator* accelerator, int index)
{
    const bool opensSubmenu = submenuConfigKey.length() > 0 || submenu;
    MWTComponent* item = makeFrom(opensSubmenu ? submenuItemTemplate : itemTemplate);
    if (!item)
        return nullptr;
    item->setHAnchor(5);
    item->setVAnchor(5);
    addChild(item, index);
    LIButton* li = dynamic_cast<LIButton*>(item);
    if (li && li->label)
        li->label->setText(&text, nullptr);
    item->setVisible(true);
    item->flags |= FOCUSABLE;
    if (li && li->image && iconName.length() > 0) {
        // The icon is changed by its key prefix: with "disk" the image looks up disk_S0 and so on.
        // The cached surfaces belong to the old prefix, so they must be marked stale.
        li->image->keyPrefix = iconName + u"_";
        li->image->surfacesStale = true;
    }
    // The width needed is the right end of the label in its home position, whatever the item's
    // present size.
    int w = li && li->label ? li->label->home.x + li->label->home.width : 0;
    if (li && li->image && li->image->getHAnchor() == 2)
        w += li->image->home.x;
    if (w > maxWidth)
        maxWidth = w;
    totalHeight = Math::clampToInt((int64_t)totalHeight + itemHeight);
    if (accelerator) {
        accelerator->item = item;
        item->addChild(accelerator, -1);
        accelerators.addElement(accelerator);
        // A hint 40 wide beside an item that needs 80 asks for 128, the 8 being the gap.
        if (accelerator->home.width + w + 8 > maxWidth)
            maxWidth = accelerator->home.width + w + 8;
    }
    // Only the submenu is left out; the item stays, made from the submenu template.
    if (submenuConfigKey.length() > 0 && builtFrom(submenuConfigKey)) {
        Log::getLog()->log(String(u"Menu::addItem() submenu \"") + submenuConfigKey + u"\" left out: it would contain itself",
                           LOG_ERROR);
    } else if (submenuConfigKey.length() > 0) {
        Menu* made = new Menu;
        // The name must be there before initSkin, which may build the key of the menu arguments
        // from it.
        if (name)
            made->setName(*name);
        const String clone(u"#clone");
        made->initSkin(this, &clone);
        // Builds the whole tree below at once, nested submenus included, and passes on the
        // listener, so that choices at every depth reach the same one.
        made->setMenu(submenuConfigKey, listener);
        // Marks the submenus that clear deletes; one handed in by the caller is only unlinked.
        made->ownedByParent = true;
        submenu = made;
    }
    if (submenu) {
        submenu->parentMenu = this;
        submenus.put(item, submenu, false, false);
    }
    return item;
}

void Menu::addSeparator()
{
    MWTComponent* separator = makeFrom(separatorTemplate);
    if (!separator)
        return;
    separator->setHAnchor(5);
    separator->setVAnchor(5);
    addChild(separator, -1);
    // Being disabled is what makes step and firstEnabled pass over the separator.
    separator->setDisabled(true);
    separator->setVisible(true);
    totalHeight = Math::clampToInt((int64_t)totalHeight + separatorHeight);
}

// Empties the menu for a rebuild or its end. Created widgets are deleted, children added from
// elsewhere only removed, and the templates survive for the next setMenu.
void Menu::clear()
{
    // The focus is dropped first, as its owner may be among the widgets about to be deleted.
    if (skinRP && skinRP->focusOwner && isAncestorOf(skinRP->focusOwner))
        skinRP->focusOwner = nullptr;
    // From the end, because each deletion shortens the list.
    for (int i = createdChildren.size() - 1; i >= 0; --i)
        deleteChild(childAt(createdChildren, i));
    while (children.size() > 0)
        removeChild(childAt(children, children.size() - 1));
    // The owned submenus are gathered first, so that the table is empty of them before the first
    // one is disposed.
    std::vector<Menu*> owned;
    HashtableEnumeration all;
    submenus.elements(all);
    while (all.hasMoreElements()) {
        Menu* m = static_cast<Menu*>(all.nextElement());
        if (m->ownedByParent)
            owned.push_back(m);
    }
    submenus.clear(false, false);
    // A submenu may be handling the very event whose listener rebuilds this menu: inside a dispatch it goes at
    // the dispatch's end.
    for (Menu* m : owned) {
        // Deletion may wait for the end of a dispatch, and until then the submenu must not act on
        // this menu.
        m->parentMenu = nullptr;
        m->dispose();
    }
    accelerators.removeAllElements(false);
    openSubmenu = nullptr;
    openingItem = nullptr;
    focusedItem = nullptr;
    maxWidth = 0;
    totalHeight = 0;
}

// Own children come first, then each submenu with all below it; null when the name is nowhere.
MWTComponent* Menu::findItem(const String& itemName)
{
    for (int i = 0; i < children.size(); ++i)
        if (childAt(children, i)->name && childAt(children, i)->name->equals(&itemName))
            return childAt(children, i);
    HashtableEnumeration all;
    submenus.elements(all);
    while (all.hasMoreElements())
        if (MWTComponent* found = static_cast<Menu*>(all.nextElement())->findItem(itemName))
            return found;
    return nullptr;
}

MWTComponent* Menu::setItemState(const String& itemName, const String& iconName, bool disabled)
{
    MWTComponent* item = nullptr;
    for (int i = 0; i < children.size() && !item; ++i)
        if (childAt(children, i)->name && childAt(children, i)->name->equals(&itemName))
            item = childAt(children, i);
    // The search hands the whole task down instead of using findItem, because the key hints to be
    // switched are listed in the menu that holds the item.
    if (!item) {
        HashtableEnumeration all;
        submenus.elements(all);
        while (all.hasMoreElements())
            if (MWTComponent* found = static_cast<Menu*>(all.nextElement())->setItemState(itemName, iconName, disabled))
                return found;
        return nullptr;
    }
    LIButton* li = dynamic_cast<LIButton*>(item);
    // An empty icon name keeps the present icon.
    if (li && li->image && iconName.length() > 0) {
        li->image->keyPrefix = iconName + u"_";
        li->image->surfacesStale = true;
    }
    item->setDisabled(disabled);
    for (int i = 0; i < accelerators.size(); ++i) {
        MenuAccelerator* a = static_cast<MenuAccelerator*>(accelerators.elementAt(i));
        if (a->item == item)
            a->setDisabled(disabled);
    }
    item->repaint();
    return item;
}

MWTComponent* Menu::firstEnabled()
{
    for (int i = 0; i < children.size(); ++i)
        if (!childAt(children, i)->isDisabled())
            return childAt(children, i);
    return nullptr;
}

void Menu::show(MWTComponent* relativeTo, int x, int y)
{
    MWTComponent* root = skinRP ? skinRP->root : nullptr;
    if (!root)
        return;
    // A submenu is not hidden first: with its parent menu visible, setVisible(false) would close
    // the parent as well.
    if (!parentMenu)
        setVisible(false);
    // Sizes, margins and the submenu offset come from the skin: sums with them are taken in 64 bits and held at the
    // int range.
    int64_t px = x, py = y;
    // Converts the point to the root's coordinates, leaving out the root's own position. The point
    // (0, 10) of a widget at (20, 30) in a parent at (100, 50) becomes (120, 90).
    for (MWTComponent* c = relativeTo; c && c->parent; c = c->parent) {
        px += c->bounds.x;
        py += c->bounds.y;
    }
    setHAnchor(5);
    setVAnchor(5);
    root->addChild(this, -1);
    // The topmost layer that update paints, so the menu covers the other widgets.
    setLayer(3);
    const int w = Math::clampToInt((int64_t)insets->x + insets->width + maxWidth + 10);
    const int h = Math::clampToInt((int64_t)insets->y + insets->height + totalHeight);
    // A menu that would reach the right or bottom edge is moved back to end there: 118 wide at 120
    // in a root of 200, it goes to 82. One larger than the root gets a negative position.
    if (px + w >= root->bounds.width)
        px = (int64_t)root->bounds.width - w;
    if (py + h >= root->bounds.height)
        py = (int64_t)root->bounds.height - h;
    // The bounds must be set before setVisible, which derives the width of the items from them.
    setBounds(Math::clampToInt(px), Math::clampToInt(py), w, h);
    setVisible(true);
    // The focus goes to the item last reached by keys, else to the first enabled one, else to the
    // first child even if disabled.
    MWTComponent* first = firstEnabled();
    if (!first && children.size() > 0)
        first = childAt(children, 0);
    if (focusedItem)
        first = focusedItem;
    if (first)
        first->requestFocus();
    root->repaint();
}

// Closes the open submenu while this menu stays, and gives the focus back to the item that opened
// it.
void Menu::closeSubmenu()
{
    if (!openSubmenu)
        return;
    Menu* open = openSubmenu;
    // Both links are cut before hiding, since a submenu that still knew its visible parent would
    // hide this menu too.
    openSubmenu = nullptr;
    open->parentMenu = nullptr;
    open->setVisible(false);
    if (openingItem) {
        openingItem->flags &= ~SELECTED;
        openingItem->requestFocus();
    }
    openingItem = nullptr;
}

void Menu::setVisible(bool visible)
{
    if (visible) {
        closeSubmenu();
        // Items are stacked from the top inset: with inset 4, items of 20 and a separator of 6
        // between two of them, they start at 4, 24 and 30.
        int64_t y = insets->y;
        const int width = Math::clampToInt((int64_t)bounds.width - insets->x - insets->width);
        for (int i = 0; i < children.size(); ++i) {
            MWTComponent* c = childAt(children, i);
            const int h = isSeparator(c) ? separatorHeight : itemHeight;
            c->setBounds(insets->x, Math::clampToInt(y), width, h);
            c->flags &= ~SELECTED;
            y += h;
        }
        MWTComponent::setVisible(true);
        return;
    }
    // Besides saving work, this ends the calls that the menus of a chain make to each other.
    if (!isVisible())
        return;
    // Hiding a submenu closes the menus above it. The parent's link down is cut first, so that it
    // does not come back to hide this one again.
    if (parentMenu && parentMenu->isVisible()) {
        parentMenu->openSubmenu = nullptr;
        if (parentMenu->openingItem)
            parentMenu->openingItem->flags &= ~SELECTED;
        parentMenu->openingItem = nullptr;
        parentMenu->setVisible(false);
    }
    if (openSubmenu) {
        // Hidden without handing this menu back to it, so that the chain closes once.
        Menu* open = openSubmenu;
        openSubmenu = nullptr;
        open->parentMenu = nullptr;
        open->setVisible(false);
        open->parentMenu = this;
        if (openingItem)
            openingItem->flags &= ~SELECTED;
        openingItem = nullptr;
    }
    // A hidden item will not hear the release, so no press may stay captured in it.
    for (int i = 0; i < children.size(); ++i)
        childAt(children, i)->captureState = 0;
    MWTComponent::setVisible(false);
    if (parent)
        parent->removeChild(this);
    if (skinRP && skinRP->root)
        skinRP->root->repaint();
}

// Makes the open submenu match the item and answers whether one is open afterwards. An item
// without a submenu closes the open one and gives false, which lets the callers treat it as a
// plain choice.
bool Menu::openSubmenuFor(MWTComponent* item)
{
    Menu* sub = item ? static_cast<Menu*>(submenus.get(item)) : nullptr;
    if (sub)
        item->flags |= SELECTED;
    if (sub != openSubmenu) {
        closeSubmenu();
        if (sub) {
            openSubmenu = sub;
            openingItem = item;
            // Closing cleared this link, so each opening sets it again, and before show, which
            // treats a menu without a parent as top level.
            sub->parentMenu = this;
            sub->show(this, Math::clampToInt((int64_t)item->bounds.width + submenuOffset), item->bounds.y);
        }
    }
    // With the focus still on the opening item it moves into the submenu, also when that was
    // already open. If all entries are disabled it stays.
    if (openSubmenu && skinRP && skinRP->focusOwner == openingItem)
        if (MWTComponent* first = openSubmenu->firstEnabled())
            first->requestFocus();
    return openSubmenu != nullptr;
}

// A null item tells the listener that the menu was left without a choice. Nothing is hidden here:
// closing the menu is up to the listener.
void Menu::report(MWTComponent* item, int x, int y, bool flag, Event* event)
{
    if (listener)
        listener->handleSkinEvent(CHOSEN, this, x, y, flag, item, event);
}

void Menu::step(int direction)
{
    const int n = children.size();
    if (n == 0)
        return;
    MWTComponent* owner = skinRP ? skinRP->focusOwner : nullptr;
    // With the focus outside the items, the start lies just before the first or just past the
    // last, so the first step lands on an end.
    int start = isChild(owner) ? children.lastIndexOf(owner) : (direction > 0 ? -1 : n);
    for (int i = 1; i <= n; ++i) {
        // Wraps at both ends; the added n is needed because the remainder can be negative. From
        // item 0 of 3 upwards, -1 becomes 2. The last try is the starting item itself.
        MWTComponent* c = childAt(children, ((start + direction * i) % n + n) % n);
        if (!c->isFocusable() || c->isDisabled())
            continue;
        c->requestFocus();
        focusedItem = c;
        repaint();
        return;
    }
}

// Reports the item whose hint matches the key with exactly these modifiers, the hint added last
// being tried first. Submenus are asked next, open or not, and each reports to its own listener.
bool Menu::handleAccelerator(MWTComponent* source, int keyCode, int modifiers)
{
    for (int i = accelerators.size() - 1; i >= 0; --i) {
        MenuAccelerator* a = static_cast<MenuAccelerator*>(accelerators.elementAt(i));
        if (a->isDisabled() || a->keyCode == MenuAccelerator::NO_KEY || a->modifiers != modifiers ||
            a->keyCode != keyCode)
            continue;
        report(a->item, 0, 0, false, nullptr);
        return true;
    }
    HashtableEnumeration all;
    submenus.elements(all);
    while (all.hasMoreElements())
        if (static_cast<Menu*>(all.nextElement())->handleAccelerator(source, keyCode, modifiers))
            return true;
    return false;
}

int Menu::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if ((id == Event::MOUSE_DOWN || id == Event::MOUSE_MOVE || id == Event::MOUSE_UP) && source != this &&
        isChild(source)) {
        // An item with a submenu opens it on press, move or release and is never reported as a
        // choice by the pointer.
        if (openSubmenuFor(source))
            return 1;
        // Only the release chooses; pressing and moving just bring the focus along.
        if (id == Event::MOUSE_UP)
            report(source, x, y, flag, event);
        else
            source->requestFocus();
        return 1;
    }
    MWTComponent* owner = skinRP ? skinRP->focusOwner : nullptr;
    MWTComponent* focused = isChild(owner) ? owner : nullptr;
    if (id == Event::KEY_PRESSED && event) {
        switch (event->key) {
        case KEY_UP:
            step(-1);
            return 1;
        case KEY_DOWN:
            step(1);
            return 1;
        case KEY_LEFT:
            // The parent closes this menu, so the focus returns to the opening item. At the top
            // level the key is used up without effect.
            if (parentMenu)
                parentMenu->closeSubmenu();
            return 1;
        case KEY_RIGHT:
            openSubmenuFor(focused);
            return 1;
        case KEY_SOFT1:
            if (focused && !openSubmenuFor(focused))
                report(focused, x, y, flag, event);
            return 1;
        case KEY_ACTION:
            report(owner, x, y, flag, event);
            return 1;
        case KEY_SOFT2:
        case KEY_ESCAPE:
            report(nullptr, x, y, flag, event);
            return 1;
        default:
            break;
        }
    }
    // The argument is the widget that gets the focus. Moving within this menu, into its open
    // submenu or to another menu keeps it going; a widget elsewhere counts as leaving without a
    // choice.
    if (id == Event::LOST_FOCUS && arg) {
        MWTComponent* next = dynamic_cast<MWTComponent*>(arg);
        const bool stays = next && (next == this || isAncestorOf(next) || next == openSubmenu ||
                                    (openSubmenu && openSubmenu->isAncestorOf(next)) || next->instanceof(OID_MENU));
        if (next && !stays) {
            report(nullptr, x, y, flag, event);
            return 1;
        }
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}
