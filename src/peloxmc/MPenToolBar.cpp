// The pen panel's row of map buttons.
#include "peloxmc/MPenToolBar.h"

#include "mawt/Event.h"
#include "maplet/Maplet.h"
#include "mbase/String.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MPenPanel.h"

namespace {

// The key handler's held actions.
constexpr int ACTION_STOP = 0;
constexpr int ACTION_ZOOM_IN = 1;
constexpr int ACTION_ZOOM_OUT = 2;
constexpr int ACTION_ROCKET = 7;

// Indexed by ButtonIndex, so the names must keep the enum's order: GPSCON is 6 and entry 6 is
// "GPSCON".
const MCHAR* const BUTTON_NAMES[MPenToolBar::BUTTON_COUNT] = {
    u"ZOOMIN", u"ZOOMOUT", u"BACK", u"FORWARD", u"PANMODE", u"MYLOC", u"GPSCON", u"ROCKET", u"MODE3D", u"PLAYPAUSE",
};

// The order the skin's buttons are made in.
const MPenToolBar::ButtonIndex LOOKUP_ORDER[MPenToolBar::BUTTON_COUNT] = {
    MPenToolBar::ZOOMIN, MPenToolBar::ZOOMOUT, MPenToolBar::BACK,   MPenToolBar::FORWARD, MPenToolBar::PANMODE,
    MPenToolBar::MYLOC,  MPenToolBar::ROCKET,  MPenToolBar::MODE3D, MPenToolBar::GPSCON,  MPenToolBar::PLAYPAUSE,
};

bool isSelected(const MWTComponent* w) { return w && (w->flags & MWTComponent::SELECTED) != 0; }

} // namespace

bool MPenToolBar::instanceof(int classId) const
{
    return classId == OID_MPENTOOLBAR || MapletComponent::instanceof(classId);
}

void MPenToolBar::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    // Each button is stored under its own index, whatever its place in the making order: ROCKET is
    // made before GPSCON but still lands in slot 7.
    for (ButtonIndex index : LOOKUP_ORDER)
        buttons[index] = findOptionalChild(String::borrow(BUTTON_NAMES[index]));
}

int MPenToolBar::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case EVENT_3D_CHANGED:
        // Only the button's look follows the event; select does not call setView3D, so the switch
        // is not asked for a second time.
        select(MODE3D, x > 0);
        repaint();
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    case Event::MOUSE_DOWN:
        if (MPenPanel* pen = dynamic_cast<MPenPanel*>(panel))
            pen->showMenu(false, nullptr);
        // A press on the bar's own surface or on an unnamed child starts nothing. Any other child
        // is remembered, even one such as BACK that has no held action, so that animate can end
        // its press too.
        if (keyHandler && source && source != this && source->getName()) {
            heldButton = source;
            pressed(*source->getName());
        }
        return 1;
    case Event::MOUSE_UP:
        if (source && source != this && source->getName())
            released(source, *source->getName());
        // This also runs when the release came on no named button, so a running zoom cannot
        // outlast the press.
        stopHeldAction();
        return 1;
    case Event::MOUSE_EXIT:
        // Leaving ends the held action but runs no command: commands are tied to the release.
        stopHeldAction();
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    default:
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
}

void MPenToolBar::animate(SkinRP* caller)
{
    // Checked on each animation step, because no event tells the bar that the held button became
    // unreachable.
    if (heldButton && !heldButton->reachable())
        dropPress();
    MapletComponent::animate(caller);
}

void MPenToolBar::dropPress()
{
    MapletComponent::dropPress();
    // Else the key handler's tick would run the action on for good.
    if (heldButton)
        stopHeldAction();
}

// Uses keyHandler unchecked, so the caller must have tested it. The names not listed here do
// nothing at the press and act in released.
void MPenToolBar::pressed(const String& name)
{
    if (name.equals(u"ZOOMIN"))
        keyHandler->handleAction(ACTION_ZOOM_IN);
    else if (name.equals(u"ZOOMOUT"))
        keyHandler->handleAction(ACTION_ZOOM_OUT);
    else if (name.equals(u"ROCKET"))
        keyHandler->handleAction(ACTION_ROCKET);
}

void MPenToolBar::released(MWTComponent* source, const String& name)
{
    // The same panel is seen as two types: the mouse mode flags need a MapletPanel, the other
    // panel commands an MPenPanel. If a cast gives null, the branches that need it do nothing.
    MapletPanel* mapPanel = dynamic_cast<MapletPanel*>(panel);
    MPenPanel* pen = dynamic_cast<MPenPanel*>(panel);
    // SURF_HELP here and HOME below have no ButtonIndex; they are recognised by the source's name
    // alone.
    if (name.equals(u"SURF_HELP")) {
        if (mapPanel)
            mapPanel->leftButtonShowsInfo = isSelected(source);
    } else if (name.equals(u"PANMODE")) {
        if (mapPanel)
            mapPanel->leftButtonPans = isSelected(source);
    } else if (name.equals(u"MYLOC")) {
        toggleMyLocations();
    } else if (name.equals(u"GPSCON")) {
        switchPositioning(isSelected(source));
    } else if (name.equals(u"MODE3D")) {
        // The button was toggled on this release: selected asks for the 3-D view, anything else for the flat one.
        if (pen)
            pen->setView3D(isSelected(source));
    } else if (name.equals(u"BACK") || name.equals(u"FORWARD")) {
        // BACK steps by -1 and FORWARD by 1; canStepHistory is asked first, so at the end of the
        // history the button has no effect.
        const int direction = name.equals(u"BACK") ? -1 : 1;
        if (maplet && maplet->canStepHistory(direction))
            maplet->viewHistory(nullptr, direction);
    } else if (name.equals(u"HOME")) {
        if (pen)
            pen->resetMapView();
    } else if (name.equals(u"PLAYPAUSE")) {
        playPause();
    }
}

void MPenToolBar::toggleMyLocations()
{
    MPenPanel* pen = dynamic_cast<MPenPanel*>(panel);
    if (!pen)
        return;
    // The result panel's visibility decides, not the button's own state: a visible panel is hidden
    // and the button goes off, otherwise the list is shown and the button goes on. This keeps the
    // button right when the panel was closed some other way.
    MWTComponent* results = pen->getResultPanel();
    const bool hide = results && results->isVisible();
    select(MYLOC, !hide);
    pen->showMyLocations(!hide);
}

void MPenToolBar::switchPositioning(bool selected)
{
    MPenPanel* pen = dynamic_cast<MPenPanel*>(panel);
    if (!pen)
        return;
    // Selecting only opens the choice; this method starts no positioning itself.
    if (selected) {
        pen->showPositionChoice();
        return;
    }
    // Un-selected: the positioning that runs stops.
    if (!pen->isPositioning())
        return;
    pen->stopPositioning();
    select(GPSCON, false);
}

void MPenToolBar::playPause()
{
    // The control is looked up on each use and not kept, so no pointer to it can go stale here.
    MWTComponent* found = panel ? panel->findChild(String(u"M3DROUTE")) : nullptr;
    M3DRouteControl* control = dynamic_cast<M3DRouteControl*>(found);
    if (!control)
        return;
    // Nothing can play yet, so the button is set off whatever state the release left it in.
    if (!control->isReady()) {
        select(PLAYPAUSE, false);
        return;
    }
    // Paused is asked before playing, so a paused flight resumes instead of being started again.
    // The remaining cases are start when it is not playing and pause when it is.
    if (control->isPaused()) {
        control->setPaused(false);
        select(PLAYPAUSE, true);
    } else if (!control->isPlaying()) {
        // The panel hands the control its start from the first frame.
        if (MMCPanel* mmc = dynamic_cast<MMCPanel*>(panel))
            mmc->forwardToDialog(control, 1);
        select(PLAYPAUSE, true);
    } else {
        control->setPaused(true);
        select(PLAYPAUSE, false);
    }
}

// Sets the flag directly and calls no command, so code that follows a state change can use it
// without setting off the button's action. A button the skin lacks is skipped.
void MPenToolBar::select(ButtonIndex index, bool on)
{
    MWTComponent* button = buttons[index];
    if (!button)
        return;
    button->flags = on ? (button->flags | SELECTED) : (button->flags & ~SELECTED);
    button->repaint();
}

void MPenToolBar::stopHeldAction()
{
    heldButton = nullptr;
    if (keyHandler)
        keyHandler->handleAction(ACTION_STOP);
}
