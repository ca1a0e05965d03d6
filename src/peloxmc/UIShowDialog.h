// The command behind the information and help dialogs: closes the dialog, or ends the program on code 9.
#pragma once

#include "peloxmc/UICommand.h"

class UIShowDialog : public UICommand {
public:
    bool deletesItself() const override { return true; }
    explicit UIShowDialog(CommandPanel* panel);
    // Code 9 ends the program at once; any other closes the dialog. The command deletes itself.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
};
