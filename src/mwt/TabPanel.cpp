// Tab buttons and the page of the selected tab.
#include "mwt/TabPanel.h"

#include <cstdint>

#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Integer.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"

// Builds a row or column of tabs from skin arguments and shows one page at a time. initSkin()
// reads the settings and calls addTab() per listed item; a mouse event from a tab goes through
// handleSkinEvent() to select(), which swaps the page. The table pages links each tab to its page
// name, until the first selection that finds the page puts the widget there instead.
TabPanel::TabPanel() : tabs(8), pages(50, 1.5) {}

TabPanel::~TabPanel()
{
    // Only names still recorded, those of pages not yet found by select(), are deleted here; page
    // widgets are left alone.
    HashtableEnumeration all;
    pages.elements(all);
    while (all.hasMoreElements()) {
        Object* value = all.nextElement();
        if (String* pageName = dynamic_cast<String*>(value))
            delete pageName;
    }
    pages.clear(false, false);
    if (ownsPageInsets)
        delete pageInsets;
}

// Empty when no argument source is set or its arguments have run out, so a short list gives empty
// strings.
String TabPanel::arg()
{
    const String* a = argumentSource && argumentSource->hasMoreTokens() ? nextArg() : nullptr;
    return a ? *a : String();
}

void TabPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    // With a key prefix and a name, the keys start with the widget's name; TAB_INS below takes the
    // key prefix itself.
    const String base = keyPrefix.length() > 0 && name ? *name + u"_" : String();
    setArgs(getSkinString(base + u"TAB_ARGS"), u",");
    const String model = arg();
    // The template serves only for its name, from which addTab() creates each tab; without it no
    // tab is added.
    tabTemplate = model.length() > 0 ? createChildNoInit(model) : nullptr;
    horizontal = arg().startsWith(u'h');
    startX = Integer::parseInt(arg());
    startY = Integer::parseInt(arg());
    overlap = Integer::parseInt(arg());
    tabHeight = Integer::parseInt(arg());
    selectedShiftX = Integer::parseInt(arg());
    selectedShiftY = Integer::parseInt(arg());
    pageInsets = getSkinRect(keyPrefix + u"TAB_INS");
    if (!pageInsets) {
        pageInsets = new Rectangle;
        ownsPageInsets = true;
    }
    flags |= FOCUSABLE;
    const String* list = getSkinString(base + u"TABS");
    if (!list)
        return;
    StringTokenizer items(*list, u"|");
    while (items.hasMoreTokens()) {
        const String item = items.nextToken(true);
        // Each item replaces the argument source, so TAB_ARGS must be read completely before this
        // loop.
        setArgs(&item, u",");
        const String label = arg();
        const String key = arg();
        const String pageName = arg();
        addTab(label, key, pageName, -1);
    }
    delete argumentSource;
    argumentSource = nullptr;
}

void TabPanel::addTab(const String& label, const String& key, const String& pageName, int index)
{
    MWTComponent* tab = tabTemplate && tabTemplate->name ? createChildNoInit(*tabTemplate->name) : nullptr;
    if (!tab)
        return;
    // The index sets only the place among the children; tabs itself is in order of creation, and
    // select() counts by that.
    addChild(tab, index);
    tab->setLayer(-1);
    tab->setVisible(true);
    tab->flags &= ~FOCUSABLE;
    LIButton* li = dynamic_cast<LIButton*>(tab);
    Label* text = li ? li->label : nullptr;
    Button* image = li ? li->image : nullptr;
    if (text)
        text->setText(&label, nullptr);
    if (key.length() > 0 && image) {
        image->keyPrefix = key + u"_";
        image->surfacesStale = true;
    }
    ShortRect previous;
    // The first tab follows an empty rectangle at the start point, so the overlap is taken off it
    // too: start 10, overlap 4 and width 50 put the first tab at 6 and the next at 52.
    previous.set(startX, startY, 0, 0);
    if (tabs.size() > 0)
        previous = static_cast<MWTComponent*>(tabs.lastElement())->home;
    int w = text ? text->home.x + text->home.width + 10 : 0;
    if (image && image->getHAnchor() == 2)
        w += image->home.x;
    // An image alone gets its left margin on both sides: x 5 and width 20 make 30.
    if (image && !text)
        w = 2 * image->home.x + image->home.width;
    // The overlap and the shifts come from the skin: sums with them are taken in 64 bits and held at the int range.
    int x = previous.x, y = previous.y;
    if (horizontal)
        x = Math::clampToInt((int64_t)previous.x + previous.width - overlap);
    else
        y = Math::clampToInt((int64_t)previous.y + previous.height - overlap);
    tab->home.set(x, y, w, tabHeight);
    tabs.addElement(tab);
    pages.put(tab, new String(pageName), false, false);
    layout(-1, -1);
}

void TabPanel::shift(MWTComponent* tab, int sign)
{
    // Widened before multiplying, since -1 times the lowest int does not fit an int.
    const int64_t dx = (int64_t)sign * selectedShiftX, dy = (int64_t)sign * selectedShiftY;
    tab->home.x = (int16_t)Math::clampToInt(tab->home.x + dx);
    tab->home.y = (int16_t)Math::clampToInt(tab->home.y + dy);
    tab->setBounds(Math::clampToInt(tab->bounds.x + dx), Math::clampToInt(tab->bounds.y + dy), tab->bounds.width,
                   tab->bounds.height);
}

void TabPanel::select(int i)
{
    if (i < 0 || i >= tabs.size())
        return;
    MWTComponent* tab = static_cast<MWTComponent*>(tabs.elementAt(i));
    if (tab == selectedTab)
        return;
    // The old tab is shifted back before selectedTab changes, undoing the shift made when it was
    // selected.
    if (selectedTab) {
        shift(selectedTab, -1);
        selectedTab->setLayer(-1);
        selectedTab->flags &= ~SELECTED;
    }
    if (page) {
        page->setVisible(false);
        // The page is only detached; its tab's entry in pages keeps it for the next selection.
        removeChild(page);
        page = nullptr;
    }
    selectedTab = tab;
    shift(tab, 1);
    tab->setLayer(1);
    Object* recorded = pages.get(tab);
    MWTComponent* shown = dynamic_cast<MWTComponent*>(recorded);
    if (String* pageName = dynamic_cast<String*>(recorded)) {
        shown = findCreatedChild(*pageName, true);
        // The tab stays selected without a page, and its name stays recorded, so a later selection
        // searches again.
        if (!shown)
            return;
        pages.put(tab, shown, false, true);
    }
    if (!shown)
        return;
    page = shown;
    page->setHAnchor(3);
    page->setVAnchor(3);
    page->home.set(pageInsets->x, pageInsets->y, pageInsets->width, pageInsets->height);
    addChild(page, -1);
    page->setVisible(true);
    layout(-1, -1);
    repaint();
}

int TabPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if ((id == Event::MOUSE_DOWN || id == Event::MOUSE_UP) && source && source != this && tabs.contains(source)) {
        select(tabs.lastIndexOf(source));
        // Set here because select() only clears the flag of the tab it leaves, and returns early
        // for one already selected.
        source->flags |= SELECTED;
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}
