// The receiver of "LCSELECT" for the city panel of the proximity search: the chosen location goes to the city
// panel, a cancelled choice cancels the city search.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class PSInputPanelCity;

class UILocationChoice : public UIRequestCommand {
public:
    // cityPanel (not owned) outlives the choice: the main panel keeps it for the next opening.
    UILocationChoice(CommandPanel* panel, PSInputPanelCity* cityPanel);
    // Either answer of the choice ends it.
    bool deletesItself() const override { return true; }

    // The choice's event: 4 with the chosen location record (the city panel's then) tells the city panel; any
    // other code closes the choice and cancels the city search. Either ends the command.
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

private:
    PSInputPanelCity* cityPanel;
};
