// The command behind the positioning choice.
#include "peloxmc/UIPositionChoice.h"

#include "mbase/String.h"
#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/CommandPanel.h"

// Turns the pressed button, or none, into a choice of positioning and starts it once the dialog is
// closed.
UIPositionChoice::UIPositionChoice(CommandPanel* owner, ApplicationPanel* app) : UICommand(owner), application(app) {}

int UIPositionChoice::handleEvent(int, MWORD value, MWTComponent* dialog) {
    const MCHAR* button = reinterpret_cast<const MCHAR*>(value);
    const bool useGps = button && String(button).equals(u"BTN_GPS");
    // Both members are copied to locals because they cannot be read once the command is deleted
    // below.
    CommandPanel* owner = panel;
    ApplicationPanel* app = application;
    owner->closeDlg(dialog, true);
    delete this;
    app->startPositioning(useGps);
    return 1;
}
