// The command behind the send dialog: the route goes by SMS to the number the user typed.
#pragma once

#include "mbase/String.h"
#include "peloxmc/UICommand.h"

class UISendSMS : public UICommand {
public:
    explicit UISendSMS(CommandPanel* panel);
    // The route text and the names of its start and destination; the command takes the Strings (may be null) and
    // deletes them.
    void setTexts(String* route, String* from, String* to);
    // Closes the dialog; on code 4 sends the route to the typed number (value: its text); deletes the command.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    String first;
    String second;
    String third;
};
