// A command that closes its dialog on any answer.
#include "peloxmc/UICloseDialogCommand.h"

#include "peloxmc/CommandPanel.h"

UICloseDialogCommand::UICloseDialogCommand(CommandPanel* owner) : UICommand(owner) {}

int UICloseDialogCommand::handleEvent(int, MWORD, MWTComponent* dialog)
{
    if (dialog)
        panel->closeDlg(dialog, true);
    delete this;
    return 1;
}
