// The command behind the e-mail send dialog: the route goes by e-mail to the addresses the user typed.
#pragma once

#include "app/UISendRoute.h"

class UISendEmail : public UISendRoute {
public:
    explicit UISendEmail(CommandPanel* panel) : UISendRoute(panel) {}
    // Code 9 ends the program at once; else as every send dialog's command.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

protected:
    void send(plat::WindowHandle window, const String& addresses) override;
};
