// The command behind the low-memory message: "BTN_EXIT" ends the program at once, any other button only closes it.
#pragma once

#include "peloxmc/UICommand.h"

class UIExitChoice : public UICommand {
public:
    bool deletesItself() const override { return true; }
    explicit UIExitChoice(CommandPanel* panel);
    // Closes the dialog and deletes the command, then ends the program when the button was "BTN_EXIT".
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
};
