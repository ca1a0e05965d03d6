// The waiting box of a route computation.
#include "peloxmc/UIComputeRouteBox.h"

#include "mbase/String.h"
#include "mutil/Listener.h"
#include "peloxmc/CommandPanel.h"

// Opens a message box with this command as its receiver and keeps it in box until close, reached
// from start, the destructor or a non-positive answer, takes it down.
UIComputeRouteBox::UIComputeRouteBox(CommandPanel* owner) : UICommand(owner) {}

UIComputeRouteBox::~UIComputeRouteBox() { close(); }

void UIComputeRouteBox::start(Listener* listener)
{
    close();
    box = panel->showMsgBox(this, String(u"COMPUTE_ROUTE"), nullptr);
    if (listener)
        listener->notification(nullptr, EVENT_OPENED, 0, 0, 0, 0, 0);
}

void UIComputeRouteBox::close()
{
    // box is cleared before closeDlg, so a nested close finds null.
    MWTComponent* shown = box;
    box = nullptr;
    if (shown)
        panel->closeDlg(shown, true);
}

int UIComputeRouteBox::handleEvent(int code, MWORD, MWTComponent*)
{
    if (code != EVENT_POSITIVE)
        close();
    return 1;
}
