// The command behind the information and help dialogs.
#include "peloxmc/UIShowDialog.h"

#include "peloxmc/CommandPanel.h"
#include "platform/os/ProcessExit.h"

// Code 9 ends the process without closing the dialog; other codes close it first and delete the
// command last, because panel is a member.
UIShowDialog::UIShowDialog(CommandPanel* owner) : UICommand(owner) {}

int UIShowDialog::handleEvent(int code, MWORD, MWTComponent* dialog) {
    if (code == EVENT_EXIT) {
        plat::exitProcess(0);
        return 1;
    }
    panel->closeDlg(dialog, true);
    delete this;
    return 1;
}
