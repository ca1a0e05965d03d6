// The command behind the point-of-interest groups dialog: its first report closes the dialog.
#pragma once

#include "peloxmc/UICommand.h"

class UIPoiGroups : public UICommand {
public:
    bool deletesItself() const override { return true; }
    explicit UIPoiGroups(CommandPanel* panel);
    // Whatever the code: closes the dialog and deletes the command. Always 1.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
};
