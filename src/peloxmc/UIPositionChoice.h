// The command behind the positioning choice: "BTN_GPS" chooses the GPS receiver, any other button the cell tower.
#pragma once

#include "peloxmc/UICommand.h"

class ApplicationPanel;

class UIPositionChoice : public UICommand {
public:
    bool deletesItself() const override { return true; }
    // application (not owned) starts the positioning.
    UIPositionChoice(CommandPanel* panel, ApplicationPanel* application);
    // Closes the dialog and deletes the command before the positioning starts, so that the panel may open the next
    // dialog with a new command.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    ApplicationPanel* application;
};
