// The keypad's list of the points a point search found.
#include "peloxmc/MKeyPSResultPanel.h"

#include "mawt/Event.h"
#include "mwt/Menu.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"

// Shows found points in a list inside the keypad panel and turns key and row events into codes for
// the owning command. The panel is looked up on demand and may be absent. onShow takes the menu
// over and setVisible(false) hands it back, so the two must stay paired.
bool MKeyPSResultPanel::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

void MKeyPSResultPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    MKeyPanel* panel = keyPanel();
    if (panel && hasMenu(this))
        menu = panel->setMenu(MENU_POINTS);
    findList();
}

void MKeyPSResultPanel::onShow()
{
    MKeyPanel* panel = keyPanel();
    if (!panel)
        return;
    panel->setMenu(MKeyPanel::MENU_NONE);
    takeMenu(menu, this);
    panel->setSoftKeys(MKeyPanel::SOFT_HIDDEN, MKeyPanel::SOFT_CLOSE);
    if (list)
        list->requestFocus();
}

void MKeyPSResultPanel::setVisible(bool visible)
{
    if (!visible)
        handBackMenu(menu, this);
    MKeyListResultPanel::setVisible(visible);
}

void MKeyPSResultPanel::setContent(Object* answer) { setResults(dynamic_cast<ResultList*>(answer)); }

void MKeyPSResultPanel::setResults(ResultList* answer)
{
    // Shown before the checks, so a null answer, or one whose counter is 1 or more, leaves an open
    // panel with an emptied list instead of the previous rows.
    setVisible(true);
    if (!list)
        return;
    list->removeAllRows();
    if (!answer || answer->getCounter() >= 1)
        return;
    fillRows(list, answer, keyPanel(), false);
    list->arm();
    list->select(0, MLocationTable::MODE_MOVED, true);
}

// Uses list without a null check, because its caller has already compared the event's source with
// a non-null list.
void MKeyPSResultPanel::showEntry()
{
    if (ui && list->getSelected() >= 0)
        ui->handleEvent(CODE_SHOW_ENTRY, static_cast<MWORD>(list->getSelected()), this);
}

int MKeyPSResultPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    // Only an activated row is a choice; a moved selection is not.
    if (list && source == list && id == MLocationTable::SELECTED_EVENT) {
        if (flag)
            showEntry();
        return 1;
    }
    if (id == Menu::CHOSEN && menu && source == menu) {
        if (MKeyListResultPanel::closedMenuDismissal(menu, arg))
            return 1;
        MKeyPanel* panel = keyPanel();
        if (panel) {
            // showMenu(false) puts the menu and info texts on the soft keys, so this panel's own
            // texts must be set after it.
            panel->showMenu(false);
            panel->setSoftKeys(MKeyPanel::SOFT_CLOSE, MKeyPanel::SOFT_HIDDEN);
        }
        if (list)
            list->requestFocus();
        return 1;
    }
    if (id == Event::KEY_PRESSED && event &&
        (event->key == MKeyPanel::KEY_SOFT_LEFT || event->key == MKeyPanel::KEY_SOFT_RIGHT)) {
        // Both keys give the same answer with -1 for "no row", so it does not matter which of them
        // carries the close text.
        if (ui)
            ui->handleEvent(UICommand::EVENT_NEGATIVE, static_cast<MWORD>(-1), this);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
