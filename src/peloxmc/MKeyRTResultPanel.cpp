// The keypad's route description in the result strip below the map.
#include "peloxmc/MKeyRTResultPanel.h"

#include "mawt/Event.h"
#include "mwt/Menu.h"
#include "mwt/Label.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MKeyListResultPanel.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/MKeyResultPanel.h"
#include "peloxmc/MPenRTResultPanel.h"
#include "peloxmc/MRouteDescriptionTable.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"

namespace {

// The route-points menu's entries are this name followed by their action's number.
const MCHAR* const MENU_ENTRY = u"RTPOINTSMENU";
// These numbers are the suffixes of the menu's entry names, so a change here must go with the
// skin: RTPOINTSMENU1 is the entry for the next step.
constexpr int MENU_PREVIOUS = 0;
constexpr int MENU_NEXT = 1;
constexpr int MENU_SHOW = 2;

} // namespace

MKeyRTResultPanel::MKeyRTResultPanel()
{
    // A cacheable dialog is hidden by closeDlg rather than deleted, so the filled table and the
    // note of its route last until the next opening, which is what lets setRoute keep the selected
    // row.
    cacheable = true;
    flags |= FOCUSABLE;
}

MKeyRTResultPanel::~MKeyRTResultPanel()
{
    if (table)
        table->infoLabel = nullptr;
}

bool MKeyRTResultPanel::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

MKeyPanel* MKeyRTResultPanel::keyPanel() const { return MKeyPanel::holding(this); }

void MKeyRTResultPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    // The search runs after the skin's set-up because it looks for children that the set-up
    // creates. The table may still be null afterwards, and the other methods check for that.
    MPenRTResultPanel::findTable(this, table, distanceLabel, config);
}

void MKeyRTResultPanel::onShow()
{
    MKeyPanel* panel = keyPanel();
    if (!panel)
        return;
    const bool withMenu = MKeyListResultPanel::hasMenu(this);
    // MENU_NONE makes setMenu return null, so the member menu is also the record of whether a menu
    // reports here; handleSkinEvent tests it before comparing sources.
    menu = panel->setMenu(withMenu ? MKeyPanel::MENU_ROUTE_POINTS : MKeyPanel::MENU_NONE);
    MKeyListResultPanel::takeMenu(menu, this);
    panel->setSoftKeys(MKeyPanel::SOFT_HIDDEN, MKeyPanel::SOFT_CLOSE);
    if (!table)
        return;
    table->infoLabel = distanceLabel;
    table->requestFocus();
}

void MKeyRTResultPanel::setVisible(bool visible)
{
    // The menu is handed back before the base class hides the dialog, so a hidden description no
    // longer receives its choices.
    if (!visible)
        MKeyListResultPanel::handBackMenu(menu, this);
    MCDialog::setVisible(visible);
}

void MKeyRTResultPanel::setRoute(Object* answer)
{
    setVisible(true);
    if (!table)
        return;
    // The row is read before loadRoute, which may refill the table and so lose the selection. If
    // the table was refilled the row becomes 0; with row 3 selected and the same route again, it
    // stays 3.
    int row = table->getSelectedRow();
    if (MPenRTResultPanel::loadRoute(table, config, answer, shownRoute, shownSerial))
        row = 0;
    table->setVisible(true);
    MKeyPanel* panel = keyPanel();
    // The table is made visible first, then the map gives up the table's height. Without a strip
    // the map area stays as it is.
    if (MKeyResultPanel* strip = MKeyResultPanel::of(panel))
        strip->fitMap(table);
    table->requestFocus();
    // Reported: the row's step is shown on the map at once.
    table->selectRow(row, MRouteDescriptionTable::SELECT_REPORT, true);
}

void MKeyRTResultPanel::refreshTable()
{
    // An emptied table is no route shown: the same route fills it again.
    shownRoute = nullptr;
    // The serial is cleared with the pointer because loadRoute is given both: an address alone
    // could be used again by a later answer.
    shownSerial = 0;
    if (!table)
        return;
    table->clearRows();
    table->prepareCells();
    table->updateLayout(true);
}

void MKeyRTResultPanel::closeWithPoint()
{
    // The row is stored before the command hears of the closing, so the command can already read
    // it from the panel. Without a table row 0 is stored.
    if (MKeyPanel* panel = keyPanel())
        panel->setSelectedRoutePoint(table ? table->getSelectedRow() : 0);
    // The command may close the panel: its last touch.
    if (ui)
        ui->handleEvent(CODE_CLOSE, 0, this);
}

void MKeyRTResultPanel::reportStep(int code)
{
    if (!table || !ui)
        return;
    const int row = table->getSelectedRow();
    // No selection or a row beyond the table's end reports nothing, so getSegmentIndex is asked
    // only about rows that exist.
    if (row < 0 || row >= table->getRowCount())
        return;
    // The command gets the route segment of the row, not the row number, as the two need not be
    // equal.
    ui->handleEvent(code, static_cast<MWORD>(table->getSegmentIndex(row)), this);
}

void MKeyRTResultPanel::menuChosen(MWTComponent* item)
{
    if (MKeyPanel* panel = keyPanel()) {
        panel->showMenu(false);
        panel->setSoftKeys(MKeyPanel::SOFT_CLOSE, MKeyPanel::SOFT_HIDDEN);
    }
    if (!table)
        return;
    // The focus returns to the table before the choice is acted on, so a dismissed menu or an
    // unknown entry also leaves the keys with the table.
    table->requestFocus();
    const int row = table->getSelectedRow();
    switch (MKeyListResultPanel::entryNumber(item, MENU_ENTRY)) {
    case MENU_PREVIOUS:
        // The steps do not wrap round: on row 0 this entry does nothing.
        if (row > 0)
            table->selectRow(row - 1, MRouteDescriptionTable::SELECT_ONLY, true);
        break;
    case MENU_NEXT:
        // With 5 rows, row 3 moves to 4, and on row 4 the test 5 < 5 fails and the selection
        // stays. With no selection, row -1, it moves to row 0.
        if (row + 1 < table->getRowCount())
            table->selectRow(row + 1, MRouteDescriptionTable::SELECT_ONLY, true);
        break;
    case MENU_SHOW:
        reportStep(CODE_SHOW_STEP);
        break;
    default:
        break;
    }
}

int MKeyRTResultPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    // A row reported by the table, as after setRoute's selection, takes the same path to the
    // command as the menu's show entry.
    if (id == MRouteDescriptionTable::EVENT_ROW && table && source == table) {
        reportStep(CODE_SHOW_STEP);
        return 1;
    }
    if (id == Menu::CHOSEN && menu && source == menu) {
        // menuChosen closes the menu, which reports a dismissal again; swallowing it here keeps
        // menuChosen from running a second time for one choice.
        if (MKeyListResultPanel::closedMenuDismissal(menu, arg))
            return 1;
        menuChosen(dynamic_cast<MWTComponent*>(arg));
        return 1;
    }
    if (id != Event::KEY_PRESSED || !event)
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    MKeyPanel* panel = keyPanel();
    MKeyResultPanel* strip = MKeyResultPanel::of(panel);
    if (event->key == MKeyPanel::KEY_SOFT_RIGHT) {
        // The strip hides its current list and closes itself as the panel's dialog. Only without a
        // strip does the description report its own closing to the command.
        if (strip)
            strip->close();
        else
            closeWithPoint();
        return 1;
    }
    if (strip && (event->key == MKeyPanel::KEY_LEFT || event->key == MKeyPanel::KEY_RIGHT)) {
        // The name must be one of the strip's tab names, otherwise switchTab does nothing. Left is
        // a step of -1 and right of 1, both wrapping round at the ends.
        strip->switchTab(String(u"RTRESULT"), event->key == MKeyPanel::KEY_LEFT ? -1 : 1);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
