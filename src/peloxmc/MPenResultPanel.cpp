// The area at the bottom of the map that shows one result list at a time.
#include "peloxmc/MPenResultPanel.h"

#include "mawt/Event.h"
#include "mwt/MwtClassIds.h"
#include "peloxmc/MPenGC2ResultPanel.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/ResultDisplayPanel.h"

// The index ties everything together: entry i here belongs to entry i of BUTTON_NAMES, to
// buttons[i] and to case i in switchList. A change of order has to be made in all of them.
const MCHAR* const MPenResultPanel::LIST_NAMES[LISTS] = {u"BMLIST", u"GC2RESULT", u"RTRESULT"};
const MCHAR* const MPenResultPanel::BUTTON_NAMES[LISTS] = {u"BTN_BOOKMARKS", u"BTN_GCRESULTS", u"BTN_RTRESULTS"};

namespace {

bool enabled(MWTComponent* button) { return button && !button->isDisabled(); }

// The remainder of a negative number is negative in C++, so LISTS is added before the second
// remainder: -1 becomes 2, and 3 becomes 0.
int wrap(int i) { return ((i % MPenResultPanel::LISTS) + MPenResultPanel::LISTS) % MPenResultPanel::LISTS; }

} // namespace

MPenPanel* MPenResultPanel::penPanel() { return MPenPanel::holding(this); }

void MPenResultPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    for (int i = 0; i < LISTS; ++i) {
        buttons[i] = findCreatedChild(String(BUTTON_NAMES[i]), true);
        if (!buttons[i])
            continue;
        buttons[i]->flags &= ~FOCUSABLE;
        // The first list's button starts enabled; the other two wait until setList receives their
        // list.
        if (i > 0)
            buttons[i]->setDisabled(true);
    }
    closeButton = findOptionalChild(String(u"BTN_CLOSE"));
}

void MPenResultPanel::setVisible(bool show)
{
    MCDialog::setVisible(show);
    if (currentList)
        currentList->setVisible(show);
    if (!show) {
        // The rectangle stays the same; the call is there to make the pen panel lay out its
        // contents again now that this area is hidden.
        if (MPenPanel* pen = penPanel())
            pen->setBounds(pen->bounds.x, pen->bounds.y, pen->bounds.width, pen->bounds.height);
    }
    repaint();
}

void MPenResultPanel::resetInput()
{
    // The class id is tested first because the static_cast makes no check of its own.
    if (currentList && currentList->instanceof(OID_MPENGC2RESULTPANEL))
        static_cast<MPenGC2ResultPanel*>(currentList)->resetInput();
}

void MPenResultPanel::setList(MWTComponent* dlg, int)
{
    if (currentList)
        currentList->setVisible(false);
    if (currentButton)
        currentButton->flags &= ~SELECTED;
    // A null, unnamed or unlisted dlg leaves currentList and currentButton as they were, so the
    // setVisible below brings the previous list back.
    for (int i = 0; dlg && dlg->name && i < LISTS; ++i) {
        if (!dlg->name->equals(LIST_NAMES[i]))
            continue;
        if (buttons[i]) {
            buttons[i]->setDisabled(false);
            buttons[i]->flags |= SELECTED;
        }
        currentButton = buttons[i];
        currentList = dlg;
        break;
    }
    // Has to follow the assignment of currentList, since setVisible passes the visibility on to
    // the current list.
    setVisible(true);
}

void MPenResultPanel::setListFixed(MWTComponent* dlg, int argument)
{
    setList(dlg, argument);
    // A disabled button is also passed over by switchList, until setList enables it again.
    if (currentButton)
        currentButton->setDisabled(true);
    if (currentList)
        currentList->flags &= ~SELECTED;
}

int MPenResultPanel::switchList(const String& name, int direction)
{
    int i = LISTS - 1;
    while (i >= 0 && !name.equals(LIST_NAMES[i]))
        --i;
    if (i < 0)
        return -1;
    // Only the sign is kept for the second try. From RTRESULT (2) with +1, the first try is 0; if
    // that button is disabled, 1 is tried, and if that is disabled too the answer is -1. With
    // direction 0 both tries look at the list's own button.
    const int step = direction < 0 ? -1 : (direction > 0 ? 1 : 0);
    int j = wrap(i + direction);
    if (!enabled(buttons[j])) {
        j = wrap(j + step);
        if (!enabled(buttons[j]))
            return -1;
    }
    MPenPanel* pen = penPanel();
    // The index is still answered without a pen panel, although no list is opened.
    if (!pen)
        return j;
    switch (j) {
    case 0:
        pen->showMyLocations(true);
        break;
    case 1:
        // A pen panel that is not a ResultDisplayPanel opens nothing here, and the method still
        // answers 1.
        if (ResultDisplayPanel* display = dynamic_cast<ResultDisplayPanel*>(pen))
            display->showGeocodingResults(1, -1);
        break;
    default:
        pen->showRouteDescription();
        break;
    }
    return j;
}

int MPenResultPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                     Event* event)
{
    if (id == Event::MOUSE_UP && flag && source && source == closeButton) {
        setVisible(false);
        if (MPenPanel* pen = penPanel())
            pen->layoutAfterDlg();
        return 1;
    }
    // There is no return in this branch: after the switch the click also goes on to MCDialog.
    if (id == Event::MOUSE_UP && flag && source && source->instanceof(OID_LIBUTTON)) {
        for (int i = 0; i < LISTS; ++i)
            if (source == buttons[i])
                switchList(String(LIST_NAMES[i]), 0);
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
