// A command whose only answer to its dialog is to close it: for dialogs that need no further action.
#pragma once

#include "peloxmc/UICommand.h"

class UICloseDialogCommand : public UICommand {
public:
    explicit UICloseDialogCommand(CommandPanel* panel);
    bool deletesItself() const override { return true; }
    // Any event closes dialog through the panel; the command deletes itself. Answers 1.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
};
