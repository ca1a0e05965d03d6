// The command behind the question before exit: the positive answer asks the panel to shut down.
#pragma once

#include "peloxmc/UICommand.h"

class String;

class UIShutdownConfirm : public UICommand {
public:
    bool deletesItself() const override { return true; }
    // Opens the question skinId (null: "SHUTDOWN_CONFIRM") with a new command as its receiver. A question that
    // cannot be opened is logged and nothing happens: answers null then.
    static UIShutdownConfirm* open(CommandPanel* panel, const String* skinId);
    // Closes the question and deletes the command; code 4 then asks the panel to shut down.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    explicit UIShutdownConfirm(CommandPanel* panel);
};
