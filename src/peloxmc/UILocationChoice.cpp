// The receiver of "LCSELECT" for the city panel.
#include "peloxmc/UILocationChoice.h"

#include "peloxmc/CommandPanel.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/PSInputPanelCity.h"

// Turns the answer of a choice into a single outcome on the borrowed city panel, found or closed,
// and ends with 1 either way.
UILocationChoice::UILocationChoice(CommandPanel* panel, PSInputPanelCity* city)
    : UIRequestCommand(panel), cityPanel(city)
{
}

int UILocationChoice::process(int kind, MWORD a, MWORD b, MWORD, MWORD)
{
    if (kind != KIND_EVENT)
        return 0;
    if (static_cast<int>(a) == EVENT_POSITIVE) {
        Object* chosen = reinterpret_cast<Object*>(b);
        // The cast gives null for an object that is no MMCBookmarks.
        cityPanel->handleSkinEvent(PSInputPanelCity::EVENT_FOUND, cityPanel, 0, 0, true,
                                   dynamic_cast<MMCBookmarks*>(chosen), nullptr);
        return 1;
    }
    if (cityPanel->choiceDlg) {
        panel->closeDlg(cityPanel->choiceDlg, true);
        // Cleared so that the city panel keeps no pointer to the closed dialog.
        cityPanel->choiceDlg = nullptr;
    }
    cityPanel->close(false);
    return 1;
}
