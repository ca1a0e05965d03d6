// The command behind the splash dialog: takes every event and does nothing; the panel closes the splash itself.
#pragma once

#include "peloxmc/UICommand.h"

class UISplash : public UICommand {
public:
    explicit UISplash(CommandPanel* panel);
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
};
