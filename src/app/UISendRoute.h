// The command behind a send dialog: closes it and, on confirmation, sends the route to what the user typed.
#pragma once

#include "mbase/String.h"
#include "peloxmc/UICommand.h"
#include "platform/ui/WindowSystem.h"

class UISendRoute : public UICommand {
public:
    bool deletesItself() const override { return true; }
    explicit UISendRoute(CommandPanel* panel);
    // The route text and the names of its start and destination; the command takes the Strings (may be null) and
    // deletes them.
    void setTexts(String* route, String* from, String* to);
    // Closes the dialog, on code 4 sends the route to the typed text (value) and deletes the command.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

protected:
    // Sends the route to typed; window owns the boxes of the sending.
    virtual void send(plat::WindowHandle window, const String& typed) = 0;

    String route;
    String from;
    String to;
};
