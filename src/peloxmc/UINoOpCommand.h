// The command of a dialog that answers no one: the base command's handling, which takes an event and does nothing.
#pragma once

#include "peloxmc/UICommand.h"

class UINoOpCommand : public UICommand {
public:
    explicit UINoOpCommand(CommandPanel* panel) : UICommand(panel) {}
};
