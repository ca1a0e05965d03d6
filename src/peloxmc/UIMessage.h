// The command behind a named message box: any answer closes it.
#pragma once

#include "peloxmc/UICommand.h"

class String;

class UIMessage : public UICommand {
public:
    bool deletesItself() const override { return true; }
    // Opens the message box skinId through the panel with a new command as its receiver. A box that cannot be
    // opened is logged and the command ends at once: answers null then.
    static UIMessage* open(CommandPanel* panel, const String& skinId);
    // Closes the box; the command deletes itself.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
    // The box it opened.
    MWTComponent* getBox() const { return box; }

private:
    explicit UIMessage(CommandPanel* panel);

    MWTComponent* box = nullptr;
};
