// The keypad's list of the places an address search found.
#include "peloxmc/MKeyGC2ResultPanel.h"

#include "mapengine/MapTransform.h"
#include "mawt/Event.h"
#include "mwt/Menu.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/MKeyResultPanel.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIGeomatching.h"

// Lists the places of a search answer and moves the map to the row chosen. setResults fills the
// list and selects row 0; the list reports a selection to handleSkinEvent, which passes it to
// rowChosen to centre the map. Soft keys and arrows act on the surrounding result strip when there
// is one. The list is looked up in initSkin and may be null, as may the keypad panel, so the
// methods test for both.
MKeyGC2ResultPanel::MKeyGC2ResultPanel()
{
    cacheable = true;
    flags |= FOCUSABLE;
}

void MKeyGC2ResultPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    findList();
    if (!list)
        return;
    // A width the skin does not define is handed on as -1, not as NO_INT.
    const int icons = getSkinInt(keyPrefix + u"COLWIDTH0");
    const int distances = getSkinInt(keyPrefix + u"COLWIDTH2");
    list->setColumnWidths(icons == NO_INT ? -1 : icons, distances == NO_INT ? -1 : distances);
}

void MKeyGC2ResultPanel::onShow()
{
    MKeyPanel* panel = keyPanel();
    if (!panel)
        return;
    // Kept in the field because handleSkinEvent offers typed characters to this menu's
    // accelerators.
    menu = panel->setMenu(hasMenu(this) ? MENU_RESULTS : MKeyPanel::MENU_NONE);
    panel->setSoftKeys(MKeyPanel::SOFT_HIDDEN, MKeyPanel::SOFT_CLOSE);
    if (list)
        list->requestFocus();
}

void MKeyGC2ResultPanel::setContent(Object* answer) { setResults(dynamic_cast<ResultList*>(answer)); }

void MKeyGC2ResultPanel::setResults(ResultList* answer)
{
    // Made visible before the answer is tested, so an unusable answer still brings up the panel
    // with its earlier rows.
    setVisible(true);
    if (!answer || answer->getCounter() >= 1 || !list)
        return;
    MKeyPanel* panel = keyPanel();
    fillRows(list, answer, panel, true);
    // Addresses have neither icons nor distances: the text takes the whole row.
    if (answer->instanceof(OID_GEOCODERESULTLIST))
        list->setColumnWidths(0, 0);
    if (panel)
        panel->fitMapToResultPanel(list);
    // Selected only after the map has been fitted, because the selection centres the map and needs
    // its final size.
    list->select(0, MLocationTable::MODE_MOVED, true);
    list->arm();
}

void MKeyGC2ResultPanel::finish(int row)
{
    if (ui)
        ui->handleEvent(row >= 0 ? UICommand::EVENT_POSITIVE : UICommand::EVENT_NEGATIVE, static_cast<MWORD>(row),
                        this);
}

void MKeyGC2ResultPanel::rowChosen()
{
    MKeyPanel* panel = keyPanel();
    if (!panel)
        return;
    panel->updateToolbarState();
    int mx = 0, my = 0;
    // A row without a map point leaves the map where it is.
    if (!list->mapPoint(list->getSelected(), mx, my))
        return;
    // A place out of sight: the next activation of its row reaches the panel.
    MapTransform* view = panel->getMapView();
    // Tested against the view from before centerMap; afterwards the place would be in sight and
    // the test would say nothing.
    if (view && !view->contains(mx, my))
        list->arm();
    delete view;
    UIGeomatching::centerMap(panel, mx, my, CENTRE_SCALE);
    panel->resultShown();
}

int MKeyGC2ResultPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                        Event* event)
{
    // A row chosen: moved to, or activated.
    if (id == MLocationTable::SELECTED_EVENT && list && source == list) {
        rowChosen();
        return 1;
    }
    if (id == Event::KEY_TYPED && event && menu &&
        static_cast<Menu*>(menu)->handleAccelerator(this, event->nativeKey, event->modifiers))
        return 1;
    if (id != Event::KEY_PRESSED || !event)
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    MKeyPanel* panel = keyPanel();
    MKeyResultPanel* strip = MKeyResultPanel::of(panel);
    switch (event->key) {
    case MKeyPanel::KEY_SOFT_LEFT:
    case MKeyPanel::KEY_SOFT_RIGHT:
        // Without a strip around the panel there is nothing to close, so the command gets the
        // negative outcome instead.
        if (strip)
            strip->close();
        else
            finish(-1);
        return 1;
    case MKeyPanel::KEY_LEFT:
    case MKeyPanel::KEY_RIGHT:
        if (!strip)
            break;
        // Left passes -1 and right 1, counted from this panel's own tab.
        strip->switchTab(String(u"GC2RESULT"), event->key == MKeyPanel::KEY_LEFT ? -1 : 1);
        return 1;
    default:
        break;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
