// The keypad's result strip below the map.
#include "peloxmc/MKeyResultPanel.h"

#include <vector>

#include "mawt/Event.h"
#include "mbase/SplitText.h"
#include "peloxmc/DialogFaces.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/UISettings.h"

namespace {

// The entries of a skin list, each "," standing for "|".
std::vector<String> entries(const String* text)
{
    // Both separators may be mixed: "A,B|C" becomes "A|B|C" and gives three entries. A skin
    // without the text gives no entries, and so a strip without tabs.
    return text ? splitText(text->replace(u',', u'|'), u'|') : std::vector<String>();
}

} // namespace

MKeyResultPanel* MKeyResultPanel::of(MKeyPanel* panel)
{
    return panel ? dynamic_cast<MKeyResultPanel*>(panel->getResultPanel()) : nullptr;
}

MKeyResultPanel::MKeyResultPanel() { cacheable = true; }

// The strings were made with new in initSkin and belong to the strip, unlike the buttons, which
// are its children.
MKeyResultPanel::~MKeyResultPanel() { names.removeAllElements(true); }

bool MKeyResultPanel::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

MWTComponent* MKeyResultPanel::buttonAt(int i) const
{
    // Positions out of range give null, so the -1 of tabOf can be passed in directly.
    return i >= 0 && i < buttons.size() ? static_cast<MWTComponent*>(buttons.elementAt(i)) : nullptr;
}

void MKeyResultPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    for (const String& name : entries(getSkinString(keyPrefix + u"T_NAMELIST")))
        names.addElement(new String(name));
    for (const String& name : entries(getSkinString(keyPrefix + u"T_BUTTONLIST"))) {
        MWTComponent* button = findCreatedChild(name, true);
        if (!button)
            continue;
        button->flags &= ~FOCUSABLE;
        // The size is read before the button is added: it is 0 for the first, which stays enabled,
        // and above 0 for the later ones, which wait for attach to enable them.
        button->setDisabled(buttons.size() > 0);
        buttons.addElement(button);
    }
}

int MKeyResultPanel::tabOf(const String& name) const
{
    // The search runs from the end, so of two equal names the later position wins.
    for (int i = names.size() - 1; i >= 0; --i)
        if (static_cast<const String*>(names.elementAt(i))->equals(&name))
            return i;
    return -1;
}

void MKeyResultPanel::onShow()
{
    if (currentList)
        DialogFaces::activate(currentList);
}

void MKeyResultPanel::attach(MWTComponent* list)
{
    // The old list is hidden before the new one is looked up. If both are the same list, the
    // setVisible call at the end shows it again.
    if (currentList)
        currentList->setVisible(false);
    if (currentButton)
        currentButton->flags &= ~SELECTED;
    const int tab = list && list->name ? tabOf(*list->name) : -1;
    // Only a list whose skin name is a tab with a button becomes current; a null or unnamed list
    // gets tab -1 and therefore no button.
    if (MWTComponent* button = buttonAt(tab)) {
        button->setDisabled(false);
        button->flags |= SELECTED;
        currentButton = button;
        currentList = list;
    }
    // This comes after currentList is set, because the strip's setVisible is what shows the list.
    setVisible(true);
}

void MKeyResultPanel::attachInactive(MWTComponent* list)
{
    // attach runs first because it chooses currentButton and enables it; disabling the button
    // earlier would be undone.
    attach(list);
    if (currentButton)
        currentButton->setDisabled(true);
    if (list)
        list->flags &= ~SELECTED;
}

void MKeyResultPanel::switchTab(const String& name, int step)
{
    const int n = names.size();
    const int tab = tabOf(name);
    if (tab < 0 || n == 0)
        return;
    // The second remainder is needed because % keeps the sign in C++: with 4 tabs, -1 % 4 is -1,
    // and adding 4 gives 3, the last tab.
    auto wrap = [n](int i) { return ((i % n) + n) % n; };
    int target = wrap(tab + step);
    MWTComponent* button = buttonAt(target);
    if (!button || button->isDisabled()) {
        // One further tab is tried in the same direction. With 3 tabs, a step of 1 from tab 2
        // reaches 0; if that is disabled, 1 is tried, and if that is disabled too, nothing
        // happens. A step of 0 tries the same tab again.
        target = wrap(target + (step > 0 ? 1 : (step < 0 ? -1 : 0)));
        button = buttonAt(target);
        if (!button || button->isDisabled())
            return;
    }
    MKeyPanel* panel = MKeyPanel::holding(this);
    if (!panel)
        return;
    panel->layout(-1, -1);
    if (target == 0)
        panel->showMyLocations(true);
    else if (target >= 2)
        panel->showRouteDescription();
}

void MKeyResultPanel::close()
{
    // The base class is called directly, so the strip's own setVisible does not lay out the panel
    // while the list is still current.
    MWTComponent::setVisible(false);
    if (currentList)
        currentList->setVisible(false);
    // The list is forgotten before closeDlg, so showing the strip again does not bring it back
    // until attach sets one. currentButton is kept, and the next attach clears its selected state.
    currentList = nullptr;
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->closeDlg(this, true);
}

void MKeyResultPanel::setVisible(bool visible)
{
    MWTComponent::setVisible(visible);
    // Hiding the strip does not hide the list itself; close does that separately. The panel is
    // laid out after the strip is hidden, so the layout sees its new state.
    if (!visible) {
        if (MKeyPanel* panel = MKeyPanel::holding(this))
            panel->layout(-1, -1);
    } else if (currentList) {
        currentList->setVisible(true);
    }
    repaint();
}

bool MKeyResultPanel::requestFocus()
{
    // While a list is current its answer is returned, even if it refuses the focus; the strip does
    // not then try for itself.
    return currentList ? currentList->requestFocus() : MCDialog::requestFocus();
}

int MKeyResultPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                     Event* event)
{
    // The release is also passed on to the dialog below, whether or not a tab was switched.
    if (id == Event::MOUSE_UP && source && buttons.contains(source) && source->name)
        switchTab(*source->name, 0);
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void MKeyResultPanel::fitMap(MWTComponent* c)
{
    MKeyPanel* panel = MKeyPanel::holding(this);
    const MWTComponent* first = buttonAt(0);
    // The first button's height stands for the whole tab row. A button of 20 and a table of 80
    // take 100 from the map's height; a missing one counts as 0, and the width is not reduced.
    if (panel)
        panel->setMapArea(0, (first ? first->bounds.height : 0) + (c ? c->bounds.height : 0));
}
