// The keypad's list of the user's bookmarks.
#include "peloxmc/MKeyBookMarkDlg.h"

#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/SessionHolder.h"
#include "mawt/Event.h"
#include "mwt/Menu.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/MKeyResultPanel.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MPenBookMarkDlg.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIBookmark.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"
#include "protocol/Session.h"

namespace {

// Turns events into actions on a bookmark store that it does not own: handleSkinEvent sorts row
// choices, menu choices and keys, and the outcome either changes the store or goes as a code
// through report to the command. Row numbers double as store indexes, because fill writes the rows
// in store order, so a change to the store has to be followed by a refill. initSkin looks up the
// list and the menu that the other methods work on; where one of them or the keypad panel is
// missing, the step that needs it is skipped.
const MCHAR* const MENU_ENTRY = u"BOOKMARKS";
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_DELETE = 127;
// The entries that need an open map session in its normal state, and the one that needs a start and a destination.
const MCHAR* const SESSION_ENTRIES[] = {u"BOOKMARKS4", u"BOOKMARKS5", u"BOOKMARKS6"};
const MCHAR* const ROUTE_ENTRY = u"BOOKMARKS3";

bool sessionReady(MKeyPanel* panel)
{
    Session* session = panel->sessionHolder ? panel->sessionHolder->getSession() : nullptr;
    return session && session->getState() == Session::STATE_OK;
}

// Each end counts with either a position or an address, so a start position with a destination
// address is enough, while a start alone is not. A route record of another type, or none, gives
// false.
bool routeEnds(MKeyPanel* panel)
{
    const RoutePlan* plan = dynamic_cast<RoutePlan*>(panel->getServiceContext()->getRouteParams());
    return plan && (plan->startPosition || plan->startAddress) && (plan->destPosition || plan->destAddress);
}

} // namespace

MKeyBookMarkDlg::MKeyBookMarkDlg()
{
    cacheable = true;
    flags |= FOCUSABLE;
}

bool MKeyBookMarkDlg::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

void MKeyBookMarkDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    MKeyPanel* panel = keyPanel();
    if (panel && hasMenu(this))
        menu = panel->setMenu(MKeyPanel::MENU_BOOKMARKS);
    findList();
    iconWidth = MPenBookMarkDlg::imageColumnWidth(this);
}

void MKeyBookMarkDlg::onShow()
{
    MKeyPanel* panel = keyPanel();
    if (!panel)
        return;
    // When initSkin got no menu, none is requested here either.
    if (menu) {
        menu = panel->setMenu(MKeyPanel::MENU_BOOKMARKS);
        takeMenu(menu, this);
    }
    panel->setSoftKeys(MKeyPanel::SOFT_MENU, MKeyPanel::SOFT_CLOSE);
    if (list)
        list->requestFocus();
}

void MKeyBookMarkDlg::setVisible(bool visible)
{
    if (!visible)
        handBackMenu(menu, this);
    MKeyListResultPanel::setVisible(visible);
}

void MKeyBookMarkDlg::setContent(Object* content) { setBookmarks(dynamic_cast<BookmarkManager*>(content)); }

void MKeyBookMarkDlg::setBookmarks(BookmarkManager* bookmarks)
{
    setVisible(true);
    store = bookmarks;
    if (!list)
        return;
    // Noted before fill replaces the rows; no selection, a negative number, counts as row 0.
    const int noted = list->getSelected() < 0 ? 0 : list->getSelected();
    fill();
    MKeyPanel* panel = keyPanel();
    if (MKeyResultPanel* strip = MKeyResultPanel::of(panel))
        strip->fitMap(list);
    list->requestFocus();
    list->arm();
    // The store may have lost bookmarks since: the row is one it has.
    const int rows = list->getRowCount();
    // With row 7 noted and 5 rows left, row 4 is selected; an empty list selects nothing.
    // MODE_MOVED makes the selection count as a choice, so that rowChosen shows the bookmark,
    // which MODE_SILENT would not do.
    if (rows > 0)
        list->select(noted < rows ? noted : rows - 1, MLocationTable::MODE_MOVED, true);
}

void MKeyBookMarkDlg::fill()
{
    MKeyPanel* panel = keyPanel();
    MapTransform* view = panel ? panel->getMapView() : nullptr;
    MPenBookMarkDlg::fillRows(list, store, mapOf(panel), view, iconWidth);
    // The view from getMapView belongs to the caller and is needed only while the rows are filled.
    // Without a panel it is null, which delete accepts.
    delete view;
}

void MKeyBookMarkDlg::deleteSelected()
{
    if (store && list)
        deleteBookmark(list->getSelected());
}

void MKeyBookMarkDlg::deleteBookmark(int row)
{
    if (!store || !list || row < 0 || row >= store->size())
        return;
    // The store changes first, so that both the panel and the refilled list see it without the
    // bookmark.
    store->removeAt(row);
    if (MKeyPanel* panel = keyPanel())
        panel->bookmarksChanged();
    fill();
    // Needs the row count after the refill: deleting row 2 of 5 passes row 2 and a count of 4.
    list->select(MPenBookMarkDlg::rowAfterRemoval(row, list->getRowCount()), MLocationTable::MODE_SILENT, true);
    // Reported last, so this method touches nothing more once the command has handled the close.
    if (store->size() == 0)
        report(CODE_CLOSE, 0);
}

void MKeyBookMarkDlg::report(int code, int row)
{
    // Without a command the code is dropped. The row travels as the event's word argument.
    if (ui)
        ui->handleEvent(code, static_cast<MWORD>(row), this);
}

void MKeyBookMarkDlg::rowChosen()
{
    MKeyPanel* panel = keyPanel();
    if (panel)
        panel->updateToolbarState();
    // Only a UIBookmark command can show the place; with any other the toolbar and the panel are
    // still told of the choice.
    if (UIBookmark* command = dynamic_cast<UIBookmark*>(ui))
        command->showBookmark(list->getSelected());
    if (!panel)
        return;
    panel->resultShown();
    // A bookmark out of sight: the next activation of its row reaches the dialog.
    int mx = 0, my = 0;
    // Fetched only now, after showBookmark and resultShown, so the point is tested against the map
    // as they left it.
    MapTransform* view = panel->getMapView();
    if (view && list->mapPoint(list->getSelected(), mx, my) && !view->contains(mx, my))
        list->arm();
    delete view;
}

void MKeyBookMarkDlg::menuChosen(MWTComponent* item)
{
    if (MKeyPanel* panel = keyPanel()) {
        panel->showMenu(false);
        panel->setSoftKeys(MKeyPanel::SOFT_MENU, MKeyPanel::SOFT_CLOSE);
    }
    if (!list)
        return;
    list->requestFocus();
    // Selects the same row again without a report, so the map does not move just because the menu
    // closed.
    list->select(list->getSelected(), MLocationTable::MODE_SILENT, true);
    // The number behind the prefix picks the action: "BOOKMARKS2" is MENU_DESTINATION. The session
    // entries 4 to 6 have no case and do nothing here.
    switch (entryNumber(item, MENU_ENTRY)) {
    case MENU_DELETE:
        deleteSelected();
        break;
    case MENU_START:
        report(CODE_START, list->getSelected());
        break;
    case MENU_DESTINATION:
        report(CODE_DESTINATION, list->getSelected());
        break;
    case MENU_CALCULATE:
        if (MKeyPanel* panel = keyPanel())
            panel->computeRoute();
        report(CODE_CLOSE, 0);
        break;
    default:
        break;
    }
}

void MKeyBookMarkDlg::openMenu()
{
    MKeyPanel* panel = keyPanel();
    // A missing panel makes the menu count as missing too, so the one test below also protects
    // sessionReady and routeEnds, which use the panel unchecked.
    Menu* bookmarkMenu = panel ? static_cast<Menu*>(menu) : nullptr;
    if (!bookmarkMenu)
        return;
    const bool ready = sessionReady(panel);
    // The last argument greys an entry, hence the negated conditions. The states are set at each
    // opening, since session and route may have changed in between.
    for (const MCHAR* entry : SESSION_ENTRIES)
        bookmarkMenu->setItemState(String(entry), String(), !ready);
    bookmarkMenu->setItemState(String(ROUTE_ENTRY), String(), !routeEnds(panel));
    panel->showMenu(true);
}

int MKeyBookMarkDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                     Event* event)
{
    // A row chosen: moved to, or activated.
    if (id == MLocationTable::SELECTED_EVENT && list && source == list) {
        rowChosen();
        return 1;
    }
    if (id == Menu::CHOSEN && menu && source == menu) {
        if (MKeyListResultPanel::closedMenuDismissal(menu, arg))
            return 1;
        menuChosen(dynamic_cast<MWTComponent*>(arg));
        return 1;
    }
    if (id != Event::KEY_PRESSED || !event)
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    MKeyPanel* panel = keyPanel();
    MKeyResultPanel* strip = MKeyResultPanel::of(panel);
    switch (event->key) {
    case MKeyPanel::KEY_SOFT_LEFT:
        openMenu();
        return 1;
    case MKeyPanel::KEY_SOFT_RIGHT:
        // Inside a result strip the strip itself is closed; without one the command is asked to
        // close the dialog.
        if (strip)
            strip->close();
        else
            report(CODE_CLOSE, 0);
        return 1;
    case MKeyPanel::KEY_LEFT:
    case MKeyPanel::KEY_RIGHT:
        // Without a strip there are no tabs to switch, and the key goes on to MCDialog.
        if (!strip)
            break;
        strip->switchTab(String(u"BMLIST"), event->key == MKeyPanel::KEY_LEFT ? -1 : 1);
        return 1;
    default:
        // Menu accelerators come before the delete keys, so a menu that claims Delete or Backspace
        // wins.
        if (menu && static_cast<Menu*>(menu)->handleAccelerator(this, event->key, event->modifiers))
            return 1;
        if (event->key == KEY_DELETE || event->key == KEY_BACKSPACE) {
            deleteSelected();
            return 1;
        }
        break;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
