// How the pen dialogs that confirm what the user typed answer keys and clicks.
#include "peloxmc/InputDialogEvents.h"

#include <algorithm>

#include "mawt/Event.h"
#include "mwt/MWTComponent.h"
#include "mwt/MwtClassIds.h"

namespace {

constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

// A null widget or a widget without a name matches nothing, so callers may pass source unchecked.
bool named(const MWTComponent* w, const MCHAR* name) { return w && w->name && w->name->equals(name); }

} // namespace

bool InputDialogEvents::handle(int id, MWTComponent* source, bool flag, const Event* event,
                               std::initializer_list<const MWTComponent*> fields, const MWTComponent* confirm,
                               const std::function<void()>& updateConfirm, const std::function<void(bool)>& close)
{
    // A widget that answers to OID_AWTPEER counts as a field even when fields does not list it. A
    // null source is no field.
    const bool field =
        source && (source->instanceof(OID_AWTPEER) || std::find(fields.begin(), fields.end(), source) != fields.end());
    const bool enabled = confirm && !confirm->isDisabled();
    if (id == Event::KEY_RELEASED && field) {
        updateConfirm();
        return true;
    }
    // The text field hands Enter to its listener as an action.
    const bool enter = (id == Event::KEY_PRESSED || (id == Event::ACTION && field)) && event &&
                       event->key == KEY_ENTER;
    if (enter) {
        // Enter is answered with true even while the button is disabled, so the caller does not
        // handle the key a second time.
        if (enabled)
            close(true);
        return true;
    }
    if (id == Event::KEY_PRESSED && event && event->key == KEY_ESCAPE) {
        close(false);
        return true;
    }
    if (id == Event::MOUSE_UP && flag && named(source, u"BTN_CANCEL")) {
        close(false);
        return true;
    }
    // The test of source matters when there is no confirm button: a null source and a null confirm
    // would compare equal and the event would be swallowed here.
    if (id == Event::MOUSE_UP && flag && source && source == confirm) {
        if (enabled)
            close(true);
        return true;
    }
    return false;
}
