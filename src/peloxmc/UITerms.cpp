// The command behind the terms dialog.
#include "peloxmc/UITerms.h"

#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/CommandPanel.h"
#include "platform/os/ProcessExit.h"

// Code 9 ends the process without telling the application; other codes close the dialog, report
// the acceptance and delete the command last, because both calls use its members.
UITerms::UITerms(CommandPanel* owner, ApplicationPanel* app) : UICommand(owner), application(app) {}

int UITerms::handleEvent(int code, MWORD, MWTComponent* dialog) {
    if (code == EVENT_EXIT) {
        plat::exitProcess(0);
        return 1;
    }
    panel->closeDlg(dialog, true);
    application->termsAccepted();
    delete this;
    return 1;
}
