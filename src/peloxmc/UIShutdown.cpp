// The command behind the shut-down notice.
#include "peloxmc/UIShutdown.h"

#include "mbase/Log.h"
#include "mbase/String.h"
#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/CommandPanel.h"

namespace {
// Shows a notice whose answer, whatever its code, closes the application. Once open has handed the
// new command to a message box, it lives until handleEvent deletes it; if no box opens, open
// deletes it and closes the application itself.
constexpr int LOG_ERROR = 4;
}

UIShutdown::UIShutdown(CommandPanel* owner, ApplicationPanel* app) : UICommand(owner), application(app) {}

UIShutdown* UIShutdown::open(CommandPanel* panel, ApplicationPanel* application, const String* skinId) {
    const String id = skinId ? *skinId : String(u"SHUTDOWN");
    UIShutdown* command = new UIShutdown(panel, application);
    if (panel->showMsgBox(command, id, nullptr))
        return command;
    Log::getLog()->log(String(u"UIShutdown: no message box ") + id, LOG_ERROR);
    delete command;
    // The shut-down was asked for: it goes on without its notice.
    application->closeApplication();
    return nullptr;
}

int UIShutdown::handleEvent(int, MWORD, MWTComponent* dialog) {
    // Copied first, since the member cannot be read after delete this.
    ApplicationPanel* app = application;
    panel->closeDlg(dialog, true);
    delete this;
    app->closeApplication();
    return 1;
}
