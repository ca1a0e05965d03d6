// The command behind the low-memory message.
#include "peloxmc/UIExitChoice.h"

#include "mbase/String.h"
#include "peloxmc/CommandPanel.h"
#include "platform/os/ProcessExit.h"

// Notes whether BTN_EXIT was pressed, closes the dialog, deletes itself and only then ends the
// process.
UIExitChoice::UIExitChoice(CommandPanel* owner) : UICommand(owner) {}

int UIExitChoice::handleEvent(int, MWORD value, MWTComponent* dialog) {
    const MCHAR* button = reinterpret_cast<const MCHAR*>(value);
    // Decided first: after the delete only locals may be used.
    const bool exit = button && String(button).equals(u"BTN_EXIT");
    panel->closeDlg(dialog, true);
    delete this;
    if (exit)
        plat::exitProcess(0);
    return 1;
}
