// The command behind the SMS send dialog.
#include "app/UISendSMS.h"

#include "app/PhoneServices.h"

void UISendSMS::send(plat::WindowHandle window, const String& number) {
    PhoneServices().sendRouteSms(window, number, route, from, to);
}
