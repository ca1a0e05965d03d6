// The list of the route's points with its point menu.
#include "peloxmc/MPenRoutePointsPanel.h"

#include "mawt/Event.h"
#include "mwt/List.h"
#include "mwt/Menu.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/MKeyListResultPanel.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UICommand.h"

namespace {

// The point menu's entries are this name followed by their action's number.
const char16_t* const MENU_ENTRY = u"RTPOINTSMENU";
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_DELETE = 127;
constexpr int KEY_SOFT_LEFT = 164;
constexpr int KEY_SOFT_RIGHT = 165;

// A route point's name: its position's first text, else the first line of its address.
String pointName(const NamedPosition* position, const Vector* address)
{
    // A position takes precedence even when its text is empty; the address is used only when there
    // is no position.
    if (position)
        return position->text1;
    if (address && address->size() > 0)
        if (const String* first = dynamic_cast<const String*>(address->elementAt(0)))
            return *first;
    return String();
}

} // namespace

MPenRoutePointsPanel::MPenRoutePointsPanel() { flags |= FOCUSABLE; }

bool MPenRoutePointsPanel::instanceof(int classId) const
{
    return classId == CLASS_ID || MCDialog::instanceof(classId);
}

MPenPanel* MPenRoutePointsPanel::penPanel() { return MPenPanel::holding(this); }

void MPenRoutePointsPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    list = dynamic_cast<List*>(findCreatedChild(String(u"LIST_RESULTS"), true));
    // The list's selection events then come to handleSkinEvent, which reports the row as
    // CODE_SHOW.
    if (list)
        list->listener = this;
}

void MPenRoutePointsPanel::activate()
{
    if (list)
        list->requestFocus();
}

void MPenRoutePointsPanel::showPoints()
{
    setVisible(true);
    if (!list)
        return;
    // Set before refill adds the rows.
    list->rowHeight = ROW_HEIGHT;
    refill(0);
}

// Rebuilds the rows from the current route plan and selects row. The list must exist: showPoints
// and menuChosen both return early without it. Rows follow the route, so with two via points row 0
// is the start, 1 and 2 are the via points and 3 is the destination. Without a plan the list stays
// empty.
void MPenRoutePointsPanel::refill(int row)
{
    list->removeAll();
    MPenPanel* pen = penPanel();
    const RoutePlan* plan = pen ? dynamic_cast<RoutePlan*>(pen->getServiceContext()->getRouteParams()) : nullptr;
    if (plan) {
        list->addItem(pointName(plan->startPosition, plan->startAddress), nullptr);
        // Via points carry no separate address here, so one without a position gets an empty name
        // but still takes its row, which keeps row numbers in step with the plan.
        for (int i = 0; i < plan->viaPoints.size(); ++i)
            list->addItem(pointName(static_cast<const NamedPosition*>(plan->viaPoints.elementAt(i)), nullptr),
                          nullptr);
        list->addItem(pointName(plan->destPosition, plan->destAddress), nullptr);
    }
    list->select(row, 1, true);
}

void MPenRoutePointsPanel::report(int code, int row)
{
    if (ui)
        ui->handleEvent(code, static_cast<MWORD>(row), this);
}

// The row is 0 in both cases and says nothing about the selection.
void MPenRoutePointsPanel::close(bool ok) { report(ok ? CODE_OK : CODE_CLOSE, 0); }

void MPenRoutePointsPanel::openMenu()
{
    MPenPanel* pen = penPanel();
    Menu* menu = pen ? dynamic_cast<Menu*>(pen->getMenu()) : nullptr;
    if (!menu)
        return;
    // The panel's menu with the point entries, reporting here until a choice is made; it opens along the panel's
    // bottom as the panel's own menu does.
    pen->setMenu(MPenPanel::MENU_ROUTE_POINTS, this);
    // Shown first and then moved, so that the new position is computed from the menu's bounds as
    // they are after show. With a panel 320 high, a menu 80 high and home.y at 0, the top edge
    // lands at 240.
    menu->show(this, menu->home.x, 0);
    menu->setBounds(menu->home.x, pen->bounds.height - menu->bounds.height + menu->home.y, menu->bounds.width,
                    menu->bounds.height);
    // Takes the menu's events away from its previous listener; menuChosen hands them to the pen
    // panel.
    menu->listener = this;
}

void MPenRoutePointsPanel::menuChosen(MWTComponent* menu, MWTComponent* item)
{
    MPenPanel* pen = penPanel();
    // Handed back before any of the early returns below, so that an unknown entry or a missing
    // list cannot leave the menu reporting here.
    menu->listener = pen;
    if (pen)
        pen->showMenu(false, nullptr);
    if (!list)
        return;
    // Read before the report, because the command may change the route; the same row number is
    // then selected again after the refill.
    const int row = list->selected;
    // The entries' numbers in their order, as the command reads the codes.
    static const int codes[] = {CODE_SHOW, CODE_REMOVE, CODE_START, CODE_DESTINATION};
    const int action = MKeyListResultPanel::entryNumber(item, MENU_ENTRY);
    // Keeps the index inside the four codes. Entry number 2, for example, reports CODE_START,
    // while an item without a usable number ends here with the menu already closed.
    if (action < 0 || action > 3)
        return;
    report(codes[action], row);
    // Removing a point or making it start or destination can alter the plan, so the rows are read
    // again after the command has been told. Showing a point leaves the list alone.
    if (codes[action] != CODE_SHOW)
        refill(row);
}

int MPenRoutePointsPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                          Event* event)
{
    MPenPanel* pen = penPanel();
    MWTComponent* menu = pen ? pen->getMenu() : nullptr;
    if (id == List::SELECTED_EVENT && list && source == list) {
        report(CODE_SHOW, list->selected);
        return 1;
    }
    // The menu belongs to the pen panel and is shared, so a choice is taken only while openMenu's
    // listener is in place. Other choices go on to MCDialog.
    if (id == Menu::CHOSEN && menu && source == menu && menu->listener == this) {
        menuChosen(menu, dynamic_cast<MWTComponent*>(arg));
        return 1;
    }
    if (id != Event::KEY_PRESSED || !event)
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    switch (event->key) {
    case KEY_SOFT_LEFT:
        openMenu();
        return 1;
    case KEY_SOFT_RIGHT:
        close(false);
        return 1;
    case KEY_DELETE:
    case KEY_BACKSPACE:
        // Both keys are used up without any effect on the route; a point is removed through the
        // menu's CODE_REMOVE.
        return 1;
    default:
        // The menu's accelerators get only the keys not taken by the cases above, and a key they
        // do not know goes on to MCDialog.
        if (menu && static_cast<Menu*>(menu)->handleAccelerator(this, event->key, event->modifiers))
            return 1;
        break;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
