// The command behind a named message box.
#include "peloxmc/UIMessage.h"

#include "mbase/Log.h"
#include "mbase/String.h"
#include "peloxmc/CommandPanel.h"

namespace {
// Ties a heap-allocated command to the message box it opens, so that the first answer, or a
// failure to open, ends the command.
constexpr int LOG_ERROR = 4;
}

UIMessage::UIMessage(CommandPanel* owner) : UICommand(owner) {}

UIMessage* UIMessage::open(CommandPanel* panel, const String& skinId) {
    UIMessage* command = new UIMessage(panel);
    command->box = panel->showMsgBox(command, skinId, nullptr);
    if (command->box)
        return command;
    Log::getLog()->log(String(u"UIMessage: no message box ") + skinId, LOG_ERROR);
    delete command;
    return nullptr;
}

int UIMessage::handleEvent(int, MWORD, MWTComponent* dialog) {
    // Closing comes first: panel is a member and is gone after the delete.
    panel->closeDlg(dialog, true);
    delete this;
    return 1;
}
