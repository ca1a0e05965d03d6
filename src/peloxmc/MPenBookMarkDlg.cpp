// The list of the user's bookmarks at the bottom of the map.
#include "peloxmc/MPenBookMarkDlg.h"

#include <algorithm>

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Event.h"
#include "mbase/Log.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/MPenResultPanel.h"
#include "peloxmc/ResultDisplayPanel.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/UICommand.h"

namespace {

// Shows a bookmark store as table rows and turns row selections, buttons and keys into codes for
// the command in ui. initSkin has to find the table first; setBookmarks then keeps the borrowed
// store and fills the rows through fill and fillRows. Row i is bookmark i of the store, and
// deleteSelected as well as the reported row numbers depend on that, so a change to the store
// needs a refill. Input comes in through handleSkinEvent, which acts on the panel or the store
// itself or passes a code to report.
constexpr int LOG_ERROR = 4;
// The icon of a bookmark imported from the user's account.
const char16_t* const IMPORTED_ICON = u"MYPELOX_BOOKMARK_S0";
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;

bool named(MWTComponent* w, const MCHAR* name) { return w && w->name && w->name->equals(name); }

} // namespace

MPenBookMarkDlg::MPenBookMarkDlg()
{
    cacheable = true;
    flags |= FOCUSABLE;
}

bool MPenBookMarkDlg::instanceof(int classId) const
{
    return classId == OID_MPENBOOKMARKDLG || MCDialog::instanceof(classId);
}

MPenPanel* MPenBookMarkDlg::penPanel() { return MPenPanel::holding(this); }

void MPenBookMarkDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    // A child of another type also leaves table null; the dialog then still opens, but without
    // rows.
    table = dynamic_cast<MLocationTable*>(findCreatedChild(String(u"LIST_RESULTS"), true));
    if (!table)
        return;
    // Selections reach handleSkinEvent this way, which accepts them only with this table as their
    // source.
    table->listener = this;
    if (const String* image = getSkinString(keyPrefix + u"IMAGE_NAME"))
        table->markerImage = *image;
    if (const String* image = getSkinString(keyPrefix + u"IMAGE_NAME_SEL"))
        table->selectedMarkerImage = *image;
    iconWidth = imageColumnWidth(this);
}

int MPenBookMarkDlg::imageColumnWidth(MWTComponent* dialog)
{
    const int width = dialog->getSkinInt(dialog->keyPrefix + u"IMG_COL_WIDTH");
    // A missing entry becomes -1 and a negative one 0, so fillRows can tell "keep the table's
    // widths" from a width: -5 gives 0, 24 gives 24.
    return width == NO_INT ? -1 : std::max(width, 0);
}

void MPenBookMarkDlg::setVisible(bool show)
{
    MCDialog::setVisible(show);
    MPenPanel* pen = penPanel();
    // Only with a result panel are the rows dropped; the store pointer stays, and setBookmarks
    // fills the table again.
    if (!show && table && pen && pen->getResultPanel())
        table->removeAllRows();
}

void MPenBookMarkDlg::activate()
{
    MPenPanel* pen = penPanel();
    if (pen)
        pen->setToolbarVisible(false, false, false);
    if (MWTComponent* slider = pen ? pen->findOptionalChild(String(u"SLIDER")) : nullptr)
        slider->setVisible(true);
    if (table)
        table->requestFocus();
}

void MPenBookMarkDlg::setContent(Object* store) { setBookmarks(dynamic_cast<BookmarkManager*>(store)); }

void MPenBookMarkDlg::setBookmarks(BookmarkManager* store)
{
    setVisible(true);
    bookmarks = store;
    if (!table)
        return;
    fill();
    repaint();
    MPenPanel* pen = penPanel();
    if (pen && !pen->isResultPanelOverlay()) {
        // The result panel's height counts when there is one, otherwise the dialog's own: a panel
        // 320 high with an area of 120 leaves 200 for the map. An overlay takes no height from the
        // map.
        MWTComponent* area = pen->getResultPanel() ? pen->getResultPanel() : this;
        pen->setMapSize(pen->bounds.width, pen->bounds.height - area->bounds.height);
    }
    table->arm();
    if (table->getRowCount() > 0)
        table->select(0, MLocationTable::MODE_MOVED, true);
}

void MPenBookMarkDlg::fill()
{
    MPenPanel* pen = penPanel();
    Maplet* maplet = pen ? pen->maplet : nullptr;
    VLKPMap* map = nullptr;
    if (maplet) {
        maplet->lock.lock();
        map = maplet->map;
        maplet->lock.unlock();
    }
    // The view is this method's to delete; fillRows only borrows it. Without a panel both map and
    // view are null, and the rows carry names alone.
    MapTransform* view = pen ? pen->getMapView() : nullptr;
    fillRows(table, bookmarks, map, view, iconWidth);
    delete view;
}

void MPenBookMarkDlg::fillRows(MLocationTable* table, BookmarkManager* store, VLKPMap* map, MapTransform* view,
                               int iconWidth)
{
    table->removeAllRows();
    if (iconWidth >= 0)
        table->setColumnWidths(iconWidth, -1);
    // The middle of the view, through world units as the bookmarks are kept.
    const bool centred = map && view;
    int centreX = 0, centreY = 0;
    if (centred) {
        centreX = map->worldToX(map->xToWorld(view->centerX));
        centreY = map->worldToY(map->yToWorld(view->centerY));
    }
    const String imported(IMPORTED_ICON);
    for (int i = 0; store && i < store->size(); ++i) {
        const MMCBookmarks* b = store->elementAt(i);
        // Only account bookmarks get an icon; null leaves the others without one.
        const String* icon = b->kind == MMCBookmarks::KIND_ACCOUNT ? &imported : nullptr;
        // Without a map there is no conversion from world units, so the row gets -1, -1 as its
        // place and an empty distance.
        if (!map) {
            table->addRow(b->name, String(), -1, -1, icon, nullptr);
            continue;
        }
        const int x = map->worldToX(b->x);
        const int y = map->worldToY(b->y);
        String metres;
        // The cast cuts a fraction off instead of rounding: 149.9 metres would show as 149.
        if (centred)
            metres.append(static_cast<int>(map->getDistance(centreX, centreY, x, y)));
        table->addRow(b->name, metres, x, y, icon, nullptr);
    }
    table->repaint();
}

int MPenBookMarkDlg::getRowCount() { return table ? table->getRowCount() : 0; }

void MPenBookMarkDlg::deleteSelected()
{
    // The row is used directly as the store's index, hence the check against the store's size and
    // not the table's.
    const int row = table ? table->getSelected() : -1;
    if (!bookmarks || row < 0 || row >= bookmarks->size())
        return;
    bookmarks->removeAt(row);
    // The file is written only when the panel is a SearchPanel; under another panel the bookmark
    // leaves just the store.
    if (SearchPanel* search = dynamic_cast<SearchPanel*>(penPanel()))
        search->saveBookmarks();
    fill();
    // The refill removed all rows, so a selection has to be made anew. Deleting row 4 of 5 leaves
    // 4 rows and selects 3, deleting row 1 selects 1 again, and deleting the only row gives -1.
    table->select(rowAfterRemoval(row, table->getRowCount()), MLocationTable::MODE_SILENT, true);
}

void MPenBookMarkDlg::report(int code, int row)
{
    // Without a command the code is logged and dropped.
    if (!ui) {
        Log::getLog()->log(String(u"ui is null"), LOG_ERROR);
        return;
    }
    ui->handleEvent(code, static_cast<MWORD>(row), this);
}

void MPenBookMarkDlg::activated()
{
    // Callers must have checked table, which is used here without a test. The panel is looked up
    // before the report, so the step after it needs no member of the dialog.
    MPenPanel* pen = penPanel();
    ResultDisplayPanel* display = dynamic_cast<ResultDisplayPanel*>(pen);
    if (display)
        display->refreshCommandState();
    report(CODE_ROW_AGAIN, table->getSelected());
    if (display)
        display->updatePendingView();
}

int MPenBookMarkDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                     Event* event)
{
    // The flag tells a row chosen again from one merely selected; only the former is reported to
    // the command.
    if (id == MLocationTable::SELECTED_EVENT && table && source == table) {
        if (flag) {
            activated();
            return 1;
        }
        MPenPanel* pen = penPanel();
        if (ResultDisplayPanel* display = dynamic_cast<ResultDisplayPanel*>(pen))
            display->refreshCommandState();
        // A bookmark out of sight: the next tap or Enter on its row shows it.
        int mx = 0, my = 0;
        MapTransform* view = pen ? pen->getMapView() : nullptr;
        // mapPoint must come first, since it fills mx and my, which contains then reads.
        if (table->mapPoint(table->getSelected(), mx, my) && view && !view->contains(mx, my))
            table->arm();
        delete view;
        return 1;
    }
    if (id == Event::MOUSE_UP && flag && source) {
        struct Choice {
            const MCHAR* button;
            int code;
            bool repaintAfter;
        };
        static const Choice choices[] = {{u"BTN_ADD", CODE_BOOKMARK, false},
                                         {u"BTN_START", CODE_START, true},
                                         {u"BTN_VIA", CODE_VIA, false},
                                         {u"BTN_DEST", CODE_DESTINATION, true}};
        for (const Choice& c : choices) {
            if (!named(source, c.button))
                continue;
            // Without a table row 0 is reported.
            report(c.code, table ? table->getSelected() : 0);
            if (c.repaintAfter)
                repaint();
            return 1;
        }
        if (named(source, u"BTN_DEL")) {
            deleteSelected();
            return 1;
        }
        if (named(source, u"BTN_CALC")) {
            // The route is calculated before the close code goes out; the list closes even without
            // a panel.
            if (MPenPanel* pen = penPanel())
                pen->computeRoute();
            report(CODE_CLOSE, 0);
            return 1;
        }
        if (named(source, u"BTN_CLOSE")) {
            report(CODE_CLOSE, 0);
            return 1;
        }
    }
    if (id == Event::KEY_PRESSED && event) {
        switch (event->key) {
        case KEY_ESCAPE:
            report(CODE_CLOSE, 0);
            return 1;
        case KEY_LEFT:
        case KEY_RIGHT: {
            MPenPanel* pen = penPanel();
            MPenResultPanel* results = pen ? dynamic_cast<MPenResultPanel*>(pen->getResultPanel()) : nullptr;
            // Without a result panel there are no lists to switch, so the key goes on to MCDialog.
            if (!results)
                break;
            results->switchList(String(u"BMLIST"), event->key == KEY_LEFT ? -1 : 1);
            return 1;
        }
        default:
            break;
        }
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
