// The command behind the question before exit.
#include "peloxmc/UIShutdownConfirm.h"

#include "mbase/Log.h"
#include "mbase/String.h"
#include "peloxmc/CommandPanel.h"

namespace {
// Asks before exit and passes on a positive answer. The command made by open lives until
// handleEvent has its answer, or is deleted at once if no box opens, so a caller may use the
// returned pointer only while the question is open.
constexpr int LOG_ERROR = 4;
}

UIShutdownConfirm::UIShutdownConfirm(CommandPanel* owner) : UICommand(owner) {}

UIShutdownConfirm* UIShutdownConfirm::open(CommandPanel* panel, const String* skinId) {
    const String id = skinId ? *skinId : String(u"SHUTDOWN_CONFIRM");
    UIShutdownConfirm* command = new UIShutdownConfirm(panel);
    if (panel->showMsgBox(command, id, nullptr))
        return command;
    Log::getLog()->log(String(u"UIShutdownConfirm: no message box ") + id, LOG_ERROR);
    delete command;
    return nullptr;
}

int UIShutdownConfirm::handleEvent(int code, MWORD, MWTComponent* dialog) {
    // Kept in a local, as requestShutdown is called after the command is deleted.
    CommandPanel* owner = panel;
    owner->closeDlg(dialog, true);
    delete this;
    if (code == EVENT_POSITIVE)
        owner->requestShutdown();
    return 1;
}
