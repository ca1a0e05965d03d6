// The client's toolbar.
#include "app/PeloxMCToolbar.h"

#include "app/GpsObjectHandler.h"
#include "app/PeloxMCPanel.h"
#include "mawt/Event.h"
#include "maplet/Maplet.h"
#include "mapengine/MapCanvas.h"
#include "mbase/Log.h"
#include "mwt/SkinRP.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MPenBookMarkDlg.h"
#include "peloxmc/MPenResultPanel.h"
#include "peloxmc/SatImageExtension.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UICommand.h"

namespace {

// Turns pen releases on the client's buttons into calls on the main panel, and mirrors the panel's
// state back onto the buttons. handleSkinEvent is the way in: it picks out releases on the names
// in OWN_BUTTONS and offers them to the open dialog, then to onButton, which chooses the command
// by name; other events go on to MPenToolBar. The buttons held as fields are null until initSkin
// has run. Two instances work as a pair: both point to both, and the mode of the first alone
// records which one shows.
constexpr int LOG_ERROR = 4;

// The client's buttons: a release on one of them is the toolbar's, not the pen toolbar's.
const MCHAR* const OWN_BUTTONS[] = {u"IMAGE",     u"TOFRONT", u"NEXTTOOL", u"RESULTLIST", u"BTN_SEARCH", u"GPSNAV",
                                    u"BTN_START", u"BTN_DEST", u"BTN_VIA", u"BTN_CALC",   u"BTN_ADD",    u"BTN_DEL"};

// Matches the exact name. A button missing from OWN_BUTTONS goes to the pen toolbar and does not
// reach onButton, so a new button needs an entry there as well as a branch in onButton.
bool ownButton(const String& name)
{
    for (const MCHAR* own : OWN_BUTTONS)
        if (name.equals(own))
            return true;
    return false;
}

} // namespace

void PeloxMCToolbar::select(MWTComponent* button, bool on)
{
    if (!button)
        return;
    // Only the SELECTED bit changes; the button's other flags survive.
    button->flags = on ? (button->flags | SELECTED) : (button->flags & ~SELECTED);
    button->repaint();
}

// Null without a panel and also when the panel is of another class.
PeloxMCPanel* PeloxMCToolbar::mainPanel() const { return dynamic_cast<PeloxMCPanel*>(panel); }

MWTComponent* PeloxMCToolbar::button(const MCHAR* name) { return findOptionalChild(String::borrow(name)); }

void PeloxMCToolbar::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MPenToolBar::initSkin(parentWidget, skinName);
    // These lookups must precede updateButtons, which reads three of the four fields. It leaves
    // navigationButton alone: navigate and switchToolbars set that one's state.
    calculateButton = button(u"BTN_CALC");
    resultListButton = button(u"RESULTLIST");
    deleteButton = button(u"BTN_DEL");
    navigationButton = button(u"GPSNAV");
    updateButtons();
}

void PeloxMCToolbar::updateButtons()
{
    PeloxMCPanel* pen = mainPanel();
    MWTComponent* results = pen ? pen->getResultPanel() : nullptr;
    if (!results)
        return;
    MWTComponent* following[] = {calculateButton,      resultListButton,     getButton(BACK),
                                 deleteButton,         getButton(FORWARD),   getButton(PLAYPAUSE)};
    for (MWTComponent* b : following) {
        if (!b || !b->getName())
            continue;
        // The button's name doubles as the name of the command the panel is asked about.
        b->setDisabled(!pen->isCommandEnabled(*b->getName()));
        b->repaint();
    }
    select(resultListButton, results->isVisible());
}

int PeloxMCToolbar::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::MOUSE_UP) {
        // Each release hides the menu, wherever it lands. The cast is to MPenPanel, so this does
        // not depend on the panel being a PeloxMCPanel.
        if (MPenPanel* pen = dynamic_cast<MPenPanel*>(panel))
            pen->showMenu(false, nullptr);
        if (source && source != this && isVisible() && source->getName() && ownButton(*source->getName())) {
            // Not the pen toolbar's button: no held action of its press runs on.
            stopHeldAction();
            // A release outside the button is no press.
            if (!flag)
                return 1;
            // A copy, so that onButton has the name without reading source again after the dialog
            // has handled the event.
            const String name(*source->getName());
            PeloxMCPanel* pen = mainPanel();
            MWTComponent* top = pen && pen->isAncestorOf(source) ? pen->getTopDlg() : nullptr;
            // The dialog over the map takes the button as one of its own when it has one of that name.
            if (!top || !top->handleSkinEvent(id, source, x, y, flag, arg, event))
                onButton(name);
            updateButtons();
            return 1;
        }
    }
    // Releases on the client's own buttons have returned above. The picture that the release on
    // "TOFRONT" brought forward therefore stays in front until a later exit or a release
    // elsewhere.
    if (id == Event::MOUSE_UP || id == Event::MOUSE_EXIT)
        sendImageBack();
    return MPenToolBar::handleSkinEvent(id, source, x, y, flag, arg, event);
}

bool PeloxMCToolbar::dispatchMouseEvent(Event& event, bool inside)
{
    if (event.id != Event::MOUSE_DOWN || !panel)
        return MPenToolBar::dispatchMouseEvent(event, inside);
    // The press looks for a focusable widget above the button: the panel is passed over, so none takes the focus.
    const bool focusable = panel->isFocusable();
    panel->flags &= ~FOCUSABLE;
    const bool taken = MPenToolBar::dispatchMouseEvent(event, inside);
    // Put back only when it was set before, so a panel that was not focusable does not become so
    // by a press.
    if (focusable)
        panel->flags |= FOCUSABLE;
    if (skinRP)
        skinRP->repaint();
    return taken;
}

void PeloxMCToolbar::onButton(const String& name)
{
    // switchToolbars, routePoint, navigate and showResultList use the panel without a check of
    // their own; they rely on this one.
    PeloxMCPanel* pen = mainPanel();
    if (!pen)
        return;
    if (name.equals(u"NEXTTOOL")) {
        switchToolbars();
    } else if (name.equals(u"BTN_START") || name.equals(u"BTN_VIA") || name.equals(u"BTN_DEST")) {
        routePoint(name);
    } else if (name.equals(u"BTN_CALC")) {
        M3DRouteControl* control = dynamic_cast<M3DRouteControl*>(pen->findChild(String(u"M3DROUTE")));
        // A flight that plays keeps the route it shows.
        if (!control || !control->isPlaying())
            pen->computeRoute();
    } else if (name.equals(u"GPSNAV")) {
        navigate();
    } else if (name.equals(u"RESULTLIST")) {
        showResultList();
    } else if (name.equals(u"BTN_ADD")) {
        pen->createBookmarkCommand();
    } else if (name.equals(u"BTN_DEL")) {
        pen->removeSelectedBookmark();
    } else if (name.equals(u"BTN_SEARCH")) {
        pen->openAddressSearch(false, -1);
    } else if (name.equals(u"IMAGE")) {
        if (SatImageExtension* overlay = pen->getSatImageExtension())
            overlay->postUIEvent(SatImageExtension::EVENT_FETCH, overlay, 0, 0, false, nullptr, nullptr);
        else
            Log::getLog()->log(String(u"PeloxMCToolbar: no satellite overlay to fetch a picture"), LOG_ERROR);
    } else if (name.equals(u"TOFRONT")) {
        if (SatImageExtension* overlay = pen->getSatImageExtension())
            frontImage = overlay->bringToFront();
    }
}

void PeloxMCToolbar::sendImageBack()
{
    // Taken and cleared before the checks, so the picture is forgotten even when there is no
    // overlay, and a second exit does not send it back again.
    SatImage* picture = frontImage;
    frontImage = nullptr;
    PeloxMCPanel* pen = mainPanel();
    SatImageExtension* overlay = pen ? pen->getSatImageExtension() : nullptr;
    if (!picture || !overlay)
        return;
    overlay->sendBack(picture);
}

void PeloxMCToolbar::switchToolbars()
{
    PeloxMCPanel* pen = mainPanel();
    // The lookup runs until both toolbars are found; while either is missing nothing is switched.
    if (!firstToolbar || !secondToolbar) {
        auto* first = dynamic_cast<PeloxMCToolbar*>(pen->findCreatedChild(String(u"TBAR"), true));
        auto* second = dynamic_cast<PeloxMCToolbar*>(pen->findCreatedChild(String(u"TBAR2"), true));
        if (!first || !second)
            return;
        // Both know both, and the second zooms with the first one's key handler.
        for (PeloxMCToolbar* bar : {first, second}) {
            bar->firstToolbar = first;
            bar->secondToolbar = second;
        }
        second->setKeyHandler(first->getKeyHandler());
    }
    // Only the first toolbar's mode changes. At the first switch it goes from MODE_SHOWN (0) to
    // MODE_HIDDEN (2), so the first is hidden and the second shown; the next switch turns both
    // round.
    firstToolbar->mode = firstToolbar->mode == MODE_HIDDEN ? MODE_SHOWN : MODE_HIDDEN;
    PeloxMCToolbar* hidden = firstToolbar->mode == MODE_HIDDEN ? firstToolbar : secondToolbar;
    PeloxMCToolbar* shown = hidden == firstToolbar ? secondToolbar : firstToolbar;
    hidden->setVisible(false);
    shown->updateButtons();
    shown->setVisible(true);
    shown->repaint();
    // Taken from the second toolbar whichever one now shows, because updateButtons does not cover
    // this button.
    if (MWTComponent* navigation = secondToolbar->navigationButton) {
        navigation->setDisabled(!pen->canNavigate());
        navigation->repaint();
    }
}

void PeloxMCToolbar::routePoint(const String& name)
{
    PeloxMCPanel* pen = mainPanel();
    auto* results = dynamic_cast<MPenResultPanel*>(pen->getResultPanel());
    MWTComponent* list = results && results->isVisible() ? results->getCurrentList() : nullptr;
    MWTComponent* pressed = findChild(name);
    // Only these two lists hold places that can become a route point; with another list in view
    // the map's position is used.
    const bool placeList = list && list->getName() &&
                           (list->getName()->equals(u"BMLIST") || list->getName()->equals(u"GC2RESULT"));
    if (placeList && pressed && pen->isAncestorOf(pressed)) {
        // A made-up release, with the flag set so that it counts as inside the button.
        list->handleSkinEvent(Event::MOUSE_UP, pressed, 0, 0, true, nullptr, nullptr);
        return;
    }
    if (name.equals(u"BTN_START"))
        pen->setRouteStartFromMap();
    else if (name.equals(u"BTN_DEST"))
        pen->setRouteDestFromMap();
    else
        pen->addRouteViaFromMap();
}

void PeloxMCToolbar::navigate()
{
    PeloxMCPanel* pen = mainPanel();
    if (!pen->canNavigate()) {
        if (navigationButton)
            navigationButton->setDisabled(true);
        return;
    }
    GpsObjectHandler* handler = pen->getGpsHandler();
    if (!handler) {
        select(navigationButton, false);
        return;
    }
    if (navigationButton)
        navigationButton->setDisabled(false);
    // Starting needs an open device and no navigation under way. A press in any other case, a
    // closed device included, stops navigation and deselects the button.
    if (handler->isDeviceOpen() && !pen->isNavigating()) {
        pen->startNavigation();
        select(navigationButton, true);
    } else {
        pen->stopNavigation();
        select(navigationButton, false);
    }
}

void PeloxMCToolbar::showResultList()
{
    PeloxMCPanel* pen = mainPanel();
    if (MWTComponent* results = pen->getResultPanel()) {
        if (results->isVisible()) {
            pen->showResultPanel(false);
            pen->layoutAfterDlg();
            return;
        }
        // A result area of another class, or one without a current list, falls through to the kept
        // places.
        auto* area = dynamic_cast<MPenResultPanel*>(results);
        if (area && area->getCurrentList()) {
            pen->showResultPanel(true);
            return;
        }
        // Without places kept a box says so instead of the list, over the map as it was: no empty area opens.
        BookmarkManager* places = pen->getBookmarks();
        // The area opens only when there are places to fill it, but showMyLocations runs either
        // way, since it also brings up the box for the empty case.
        if (places && places->size() > 0)
            pen->showResultPanel(true);
        pen->showMyLocations(true);
        return;
    }
    // Without a result area each list is a dialog of its own, the one last shown opened or closed again.
    const String& kind = pen->getResultListKind();
    if (kind.equals(u"GCRESULTLIST")) {
        if (!closeShownDialog(u"GC2RESULT") && pen->getServiceContext()->getResultList())
            pen->openAddressSearch(true, -1);
    } else if (kind.equals(u"BMLIST")) {
        if (!closeShownDialog(u"BMLIST"))
            pen->showMyLocations(true);
    } else if (kind.equals(u"RTRESULTLIST")) {
        if (!closeShownDialog(u"RTRESULT"))
            pen->showRouteResults();
    }
}

bool PeloxMCToolbar::closeShownDialog(const MCHAR* id)
{
    MWTComponent* dialog = panel->findChild(String::borrow(id));
    auto* shown = dynamic_cast<MCDialog*>(dialog);
    if (!shown || !shown->isVisible())
        return false;
    // A visible dialog without a ui gets no close command but still counts as shown, so the caller
    // does not open the list again.
    if (shown->ui)
        shown->ui->handleEvent(MPenBookMarkDlg::CODE_CLOSE, 0, shown);
    return true;
}
