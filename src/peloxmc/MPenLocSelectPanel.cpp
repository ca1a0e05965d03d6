// The touch front-end's panel "LCSELECT".
#include "peloxmc/MPenLocSelectPanel.h"

#include "maplet/Maplet.h"
#include "mawt/Event.h"
#include "mwt/MwtClassIds.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIGeomatching.h"

// Offers the places of the current search results in a table and reports the user's pick to the
// command in ui. resetInput copies the service context's result list into the table row for row,
// so a row number is also an index into that list; choose and the centring on a selected row both
// rely on this. Selecting a row only moves the map. Buttons and keys end in choose, which sends
// the command either a location record or a cancel, and the panel leaves its own closing to that
// command.
MPenLocSelectPanel::MPenLocSelectPanel()
{
    flags |= FOCUSABLE;
    cacheable = true;
}

MMCPanel* MPenLocSelectPanel::mainPanel() { return dynamic_cast<MMCPanel*>(panel); }

void MPenLocSelectPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    table = dynamic_cast<MLocationTable*>(findCreatedChild(String(u"LIST_RESULTS"), true));
    if (table)
        table->listener = this;
}

void MPenLocSelectPanel::resetInput()
{
    if (MPenPanel* pen = dynamic_cast<MPenPanel*>(panel))
        pen->setToolbarVisible(true, false, true);
    if (!table)
        return;
    // The panel is reused, so rows of the last opening may still be here. Left in place, they
    // would shift the row numbers against the result list.
    if (table->getRowCount() > 0)
        table->removeAllRows();
    MMCPanel* owner = mainPanel();
    ResultList* places = owner ? owner->getServiceContext()->getResultList() : nullptr;
    // Without a maplet to ask, distances are described in metric units.
    const bool metric = !maplet || maplet->isMetricDisplay();
    const int n = places ? places->count() : 0;
    for (int i = 0; i < n; ++i) {
        String text;
        // The rows show no symbols: an item the list makes is not kept.
        delete places->describe(i, text, nullptr, metric);
        table->addRow(text, String(), -1, -1, nullptr, nullptr);
    }
    // An empty result list has no row 0 to select.
    if (table->getRowCount() > 0)
        table->select(0, MLocationTable::MODE_MOVED, true);
    table->arm();
    if (table->isFocusable())
        table->requestFocus();
}

void MPenLocSelectPanel::choose(bool ok)
{
    if (!ui)
        return;
    MMCPanel* owner = mainPanel();
    ResultList* places = owner ? owner->getServiceContext()->getResultList() : nullptr;
    // A missing table counts as no selection. The row is checked against the current count below,
    // because the result list may have changed since the table was filled.
    const int row = table ? table->getSelected() : -1;
    // Without a place to hand over, choosing is cancelling.
    if (!ok || !places || row < 0 || row >= places->count()) {
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    // The list's positions are arc minutes; the record's are degrees.
    MMCBookmarks* chosen =
        new MMCBookmarks(String(u"-"), places->longitude(row) / 60.0, places->latitude(row) / 60.0, 0, 0, 0, 0);
    // By now 510 arc minutes have become 8.5 degrees. The record travels as a plain word, so the
    // receiver must cast it back to the same type.
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(chosen), this);
}

int MPenLocSelectPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                        Event* event)
{
    if (id == MLocationTable::SELECTED_EVENT && table && source == table) {
        if (MMCPanel* owner = mainPanel())
            UIGeomatching::centerOnEntry(owner, table->getSelected(), CENTRE_SCALE);
        return 1;
    }
    // A release without flag set is no press of the button and goes on to the base.
    if (id == Event::MOUSE_UP && flag && source && source->instanceof(OID_LIBUTTON) && source->name) {
        if (source->name->equals(u"BTN_SEARCH")) {
            choose(true);
            return 1;
        }
        if (source->name->equals(u"BTN_CANCEL")) {
            choose(false);
            return 1;
        }
    }
    if (id == Event::KEY_PRESSED && event) {
        if (event->key == KEY_ENTER || event->key == KEY_SOFT_ENTER) {
            choose(true);
            return 1;
        }
        if (event->key == KEY_ESCAPE || event->key == KEY_SOFT_ESCAPE) {
            choose(false);
            return 1;
        }
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
