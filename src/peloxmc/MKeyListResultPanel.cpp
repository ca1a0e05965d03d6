// The base of the keypad's lists of found places.
#include "peloxmc/MKeyListResultPanel.h"

#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/ResultList.h"

namespace {

// Beyond it an entry's number is no action of a menu.
constexpr int MAX_ENTRY = 9999;

} // namespace

// Turns a search answer into table rows and holds what the keypad's result lists share: finding
// the list, lending the menu and reading entry numbers. fillRows asks the answer for each place's
// text and distance and the current map for its point. takeMenu and handBackMenu pass the menu's
// single listener between a dialog and the keypad panel. Panel, maplet and map may each be
// missing.
void MKeyListResultPanel::fillRows(MLocationTable* table, ResultList* answer, MKeyPanel* panel, bool sorted)
{
    table->removeAllRows();
    VLKPMap* map = mapOf(panel);
    Maplet* maplet = panel ? panel->maplet : nullptr;
    // Without a maplet to ask, distances are metric.
    const bool metric = !maplet || maplet->isMetricDisplay();
    for (int i = 0; answer && i < answer->count(); ++i) {
        String text, distance;
        MMCLocation* item = answer->describe(i, text, &distance, metric);
        // Both coordinates are -1 when no map is open.
        const int x = map ? map->worldToX(answer->longitude(i)) : -1;
        const int y = map ? map->worldToY(answer->latitude(i)) : -1;
        table->addRow(text, distance, x, y, nullptr, item);
    }
    if (sorted)
        table->sortByName();
}

void MKeyListResultPanel::takeMenu(MWTComponent* menu, MWTComponent* dialog)
{
    if (menu)
        menu->listener = dialog;
}

void MKeyListResultPanel::handBackMenu(MWTComponent* menu, MWTComponent* dialog)
{
    // Handed back only while dialog is still the listener, so a dialog that has taken the menu
    // since keeps it.
    if (menu && menu->listener == dialog)
        menu->listener = MKeyPanel::holding(dialog);
}

bool MKeyListResultPanel::closedMenuDismissal(const MWTComponent* menu, const Object* arg)
{
    // The menu is read only when arg is null, and it must not be null then.
    return !arg && !menu->isVisible();
}

bool MKeyListResultPanel::hasMenu(MWTComponent* dialog)
{
    return dialog->getSkinString(dialog->keyPrefix + u"HAS_MENU") != nullptr;
}

int MKeyListResultPanel::entryNumber(const MWTComponent* item, const MCHAR* prefix)
{
    const String* name = item ? item->name : nullptr;
    const int start = String(prefix).length();
    // A name that ends with the prefix has no number and gives -1.
    if (!name || !name->startsWith(prefix) || name->length() == start)
        return -1;
    int number = 0;
    for (int i = start; i < name->length(); ++i) {
        const MCHAR c = name->charAt(i);
        // Tested before the digit is appended, so number cannot pass 99999 and int cannot
        // overflow.
        if (c < u'0' || c > u'9' || number > MAX_ENTRY)
            return -1;
        // With the prefix "ITEM", "ITEM12" gives 1, then 1 * 10 + 2 = 12.
        number = number * 10 + (c - u'0');
    }
    return number;
}

VLKPMap* MKeyListResultPanel::mapOf(MKeyPanel* panel)
{
    Maplet* maplet = panel ? panel->maplet : nullptr;
    return maplet ? maplet->currentMap() : nullptr;
}

MKeyPanel* MKeyListResultPanel::keyPanel() const { return MKeyPanel::holding(this); }

void MKeyListResultPanel::findList()
{
    list = dynamic_cast<MLocationTable*>(findCreatedChild(String(u"LIST_RESULTS"), true));
    if (MKeyPanel* panel = keyPanel()) {
        leftKey = panel->getLeftSoftKey();
        rightKey = panel->getRightSoftKey();
    }
    if (!list)
        return;
    list->listener = this;
    // The table keeps its own marker images where the skin names none.
    if (const String* image = getSkinString(keyPrefix + u"IMAGE_NAME"))
        list->markerImage = *image;
    if (const String* image = getSkinString(keyPrefix + u"IMAGE_NAME_SEL"))
        list->selectedMarkerImage = *image;
}
