// The command behind the shut-down notice: its answer closes the application.
#pragma once

#include "peloxmc/UICommand.h"

class ApplicationPanel;
class String;

class UIShutdown : public UICommand {
public:
    bool deletesItself() const override { return true; }
    // Opens the notice skinId (null: "SHUTDOWN") with a new command as its receiver; application (not owned) is
    // closed on the answer. A notice that cannot be opened is logged and the application closes at once: answers
    // null then.
    static UIShutdown* open(CommandPanel* panel, ApplicationPanel* application, const String* skinId);
    // Closes the notice and deletes the command, then closes the application.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    UIShutdown(CommandPanel* panel, ApplicationPanel* application);

    ApplicationPanel* application;
};
