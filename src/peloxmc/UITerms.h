// The command behind the terms dialog: any answer but code 9 accepts the terms (a "later" button too).
#pragma once

#include "peloxmc/UICommand.h"

class ApplicationPanel;

class UITerms : public UICommand {
public:
    bool deletesItself() const override { return true; }
    // application (not owned) hears of the acceptance.
    UITerms(CommandPanel* panel, ApplicationPanel* application);
    // Code 9 ends the program at once; any other closes the dialog and accepts the terms. The command deletes
    // itself.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    ApplicationPanel* application;
};
