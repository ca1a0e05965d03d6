// The command behind the point-of-interest groups dialog.
#include "peloxmc/UIPoiGroups.h"

#include "peloxmc/CommandPanel.h"

UIPoiGroups::UIPoiGroups(CommandPanel* owner) : UICommand(owner) {}

int UIPoiGroups::handleEvent(int, MWORD, MWTComponent* dialog)
{
    panel->closeDlg(dialog, true);
    delete this;
    return 1;
}
