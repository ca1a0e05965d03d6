// The object behind one user action that outlives a single event: the receiver of a dialog's events.
#include "peloxmc/UICommand.h"

#include "peloxmc/CommandPanel.h"

UICommand::UICommand(CommandPanel* owner)
    : panel(owner), context(owner ? owner->getServiceContext() : nullptr) {}

int UICommand::handleEvent(int, MWORD, MWTComponent*) { return 0; }

CommandPanel* UICommand::getPanel() { return panel; }
