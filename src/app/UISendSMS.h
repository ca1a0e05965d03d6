// The command behind the SMS send dialog: the route goes by SMS to the number the user typed.
#pragma once

#include "app/UISendRoute.h"

class UISendSMS : public UISendRoute {
public:
    explicit UISendSMS(CommandPanel* panel) : UISendRoute(panel) {}

protected:
    void send(plat::WindowHandle window, const String& number) override;
};
