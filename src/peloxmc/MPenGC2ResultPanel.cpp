// The list of the places a search found.
#include "peloxmc/MPenGC2ResultPanel.h"

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Event.h"
#include "mbase/Log.h"
#include "peloxmc/GeocodeResultList.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/MPenResultPanel.h"
#include "peloxmc/ResultDisplayPanel.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIGeomatching.h"

namespace {

// Shows the places of a search answer as table rows and turns row selections, buttons and keys
// into codes for the receiver in ui. showResults fills the table and records in answerIndex which
// answer entry each row stands for; selectedRow translates back, so the receiver gets indexes into
// its answer and not row numbers. Selection events from the table move the map, while close and
// report pass the user's decision on.
constexpr int LOG_ERROR = 4;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;

bool named(MWTComponent* w, const MCHAR* name) { return w && w->name && w->name->equals(name); }

// A geocoding answer carries its places' symbols as attributes; the list hands out no items of its own.
MMCLocation* geocodedItem(ResultList* answer, int i)
{
    // The class test makes the static_cast below valid; other kinds of answer get no item.
    if (!answer->instanceof(OID_GEOCODERESULTLIST))
        return nullptr;
    int theme = -1, symbol = -1, layer = -1;
    static_cast<GeocodeResultList*>(answer)->attributes(i, theme, symbol, layer);
    MMCLocation* item = new MMCLocation;
    // The field has 16 bits: 40000 would not fit and becomes -1, the same value as for no symbol.
    item->symbol = static_cast<int16_t>(symbol >= 0 && symbol <= 32767 ? symbol : -1);
    return item;
}

} // namespace

MPenGC2ResultPanel::MPenGC2ResultPanel()
{
    cacheable = true;
    flags |= FOCUSABLE;
}

bool MPenGC2ResultPanel::instanceof(int classId) const
{
    return classId == OID_MPENGC2RESULTPANEL || MCDialog::instanceof(classId);
}

MPenPanel* MPenGC2ResultPanel::penPanel() { return MPenPanel::holding(this); }

void MPenGC2ResultPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    table = dynamic_cast<MLocationTable*>(findCreatedChild(String(u"LIST_RESULTS"), true));
    calcButton = findCreatedChild(String(u"BTN_CALC"), true);
    viaButton = findCreatedChild(String(u"BTN_VIA"), true);
    // The buttons are looked up first, so they are set even when the skin has no table.
    if (!table)
        return;
    table->listener = this;
    if (const String* image = getSkinString(keyPrefix + u"IMAGE_NAME"))
        table->markerImage = *image;
    if (const String* image = getSkinString(keyPrefix + u"IMAGE_NAME_SEL"))
        table->selectedMarkerImage = *image;
}

void MPenGC2ResultPanel::resetInput()
{
    MPenPanel* pen = penPanel();
    if (pen)
        pen->setToolbarVisible(false, false, false);
    if (MWTComponent* slider = pen ? pen->findOptionalChild(String(u"SLIDER")) : nullptr)
        slider->setVisible(true);
    if (table)
        table->requestFocus();
    afterChoice();
}

void MPenGC2ResultPanel::clearResults()
{
    if (table)
        table->removeAllRows();
    // Emptied together with the rows, since selectedRow uses a row number as the index into this
    // list.
    answerIndex.clear();
}

void MPenGC2ResultPanel::showResults(ResultList* answer)
{
    setVisible(true);
    // The panel is visible by now, but the old rows and answerIndex stay, still in step with each
    // other.
    if (!answer || answer->getCounter() >= 1 || !table)
        return;
    clearResults();
    MPenPanel* pen = penPanel();
    Maplet* maplet = pen ? pen->maplet : nullptr;
    VLKPMap* map = nullptr;
    if (maplet) {
        maplet->lock.lock();
        map = maplet->map;
        maplet->lock.unlock();
    }
    const bool metric = !maplet || maplet->isMetricDisplay();
    const int n = answer->count();
    for (int i = 0; i < n; ++i) {
        String text, distance;
        MMCLocation* item = answer->describe(i, text, &distance, metric);
        if (!item)
            item = geocodedItem(answer, i);
        const double longitude = answer->longitude(i), latitude = answer->latitude(i);
        // A zero coordinate counts as no position, and without a map no place can be converted.
        // The table has not taken the item yet, so it is deleted here.
        if (longitude == 0.0 || latitude == 0.0 || !map) {
            delete item;
            continue;
        }
        // The table takes the item; its icon shows once the icons of the list have arrived.
        table->addRow(text, distance, map->worldToX(longitude), map->worldToY(latitude), nullptr, item);
        // With places 0, 1 and 2, of which 1 has no position, this holds 0, 2: row 1 then stands
        // for place 2.
        answerIndex.push_back(i);
    }
    if (pen && !pen->isResultPanelOverlay()) {
        MWTComponent* area = pen->getResultPanel() ? pen->getResultPanel() : this;
        // The map gets the height the list leaves free: a pen panel of 320 with an area of 120
        // gives 200. An overlay covers the map instead, so the size stays.
        pen->setMapSize(bounds.width, pen->bounds.height - area->bounds.height);
    }
    table->select(0, MLocationTable::MODE_MOVED, true);
    table->arm();
}

// The range test also covers an empty table and a selection without an entry; both give -1.
int MPenGC2ResultPanel::selectedRow()
{
    const int row = table ? table->getSelected() : -1;
    return row >= 0 && row < static_cast<int>(answerIndex.size()) ? answerIndex[static_cast<size_t>(row)] : -1;
}

void MPenGC2ResultPanel::report(int code, MWORD value)
{
    if (!ui) {
        Log::getLog()->log(String(u"ui is null"), LOG_ERROR);
        return;
    }
    ui->handleEvent(code, value, this);
}

void MPenGC2ResultPanel::close(int row)
{
    // Index 0 is a valid place, so only negative values mean closing without a choice. The panel
    // does not hide itself here; that is left to the receiver.
    report(row >= 0 ? UICommand::EVENT_POSITIVE : UICommand::EVENT_NEGATIVE, static_cast<MWORD>(row));
}

int MPenGC2ResultPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                        Event* event)
{
    if (id == MLocationTable::SELECTED_EVENT && table && source == table) {
        MPenPanel* pen = penPanel();
        if (pen)
            pen->updateToolbarState();
        int mx = 0, my = 0;
        const bool placed = table->mapPoint(table->getSelected(), mx, my);
        // With the flag set the row's place is brought into view; without it the selection has
        // only moved and the map stays where it is. In this event y carries the key code.
        if (flag) {
            if (placed && pen) {
                UIGeomatching::centerMap(pen, mx, my, CENTRE_SCALE);
                if (ResultDisplayPanel* display = dynamic_cast<ResultDisplayPanel*>(pen))
                    display->updatePendingView();
            }
            // Enter, which the focused table takes, chooses the place as Enter on the list does.
            if (y == KEY_ENTER)
                close(selectedRow());
            return 1;
        }
        // A place out of sight: the next tap or Enter on its row shows it.
        MapTransform* view = pen ? pen->getMapView() : nullptr;
        if (placed && view && !view->contains(mx, my))
            table->arm();
        // The view is handed over by getMapView and has to be deleted on this path; deleting null
        // does nothing.
        delete view;
        return 1;
    }
    if (id == Event::MOUSE_UP && flag && source) {
        struct Choice {
            const MCHAR* button;
            int code;
            bool after;
        };
        // The last column tells whether afterChoice runs, which a derived panel can override; a
        // via point leaves it out.
        static const Choice choices[] = {{u"BTN_ADD", CODE_BOOKMARK, true},
                                         {u"BTN_START", CODE_START, true},
                                         {u"BTN_VIA", CODE_VIA, false},
                                         {u"BTN_DEST", CODE_DESTINATION, true}};
        for (const Choice& c : choices) {
            if (!named(source, c.button))
                continue;
            // Without a selected row the value is -1 converted to MWORD.
            report(c.code, static_cast<MWORD>(selectedRow()));
            if (c.after)
                afterChoice();
            return 1;
        }
        if (named(source, u"BTN_SEARCH")) {
            report(CODE_SEARCH_AGAIN, 0);
            return 1;
        }
        if (named(source, u"BTN_CALC")) {
            if (MPenPanel* pen = penPanel())
                pen->computeRoute();
            // The route is computed from what is already set, so the list closes without reporting
            // a place.
            close(-1);
            return 1;
        }
        if (named(source, u"BTN_CLOSE")) {
            close(-1);
            return 1;
        }
    }
    if (id == Event::KEY_PRESSED && event) {
        switch (event->key) {
        case KEY_ENTER:
            close(selectedRow());
            return 1;
        case KEY_ESCAPE:
            close(-1);
            return 1;
        case KEY_LEFT:
        case KEY_RIGHT: {
            MPenPanel* pen = penPanel();
            MPenResultPanel* results = pen ? dynamic_cast<MPenResultPanel*>(pen->getResultPanel()) : nullptr;
            // Outside an MPenResultPanel there are no lists to switch between, and the key goes on
            // to the base class.
            if (!results)
                break;
            results->switchList(String(u"GC2RESULT"), event->key == KEY_LEFT ? -1 : 1);
            return 1;
        }
        default:
            break;
        }
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
