// The command behind the e-mail send dialog: the route goes by e-mail to the addresses the user typed.
#pragma once

#include "mbase/String.h"
#include "peloxmc/UICommand.h"

class UISendEmail : public UICommand {
public:
    explicit UISendEmail(CommandPanel* panel);
    // The route text and the names of its start and destination; the command takes the Strings (may be null) and
    // deletes them.
    void setTexts(String* route, String* from, String* to);
    // Code 9 ends the program at once; else closes the dialog, on code 4 sends the route to the typed addresses
    // (value: their text) and deletes the command.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    String first;
    String second;
    String third;
};
