// The command behind the e-mail send dialog.
#include "app/UISendEmail.h"

#include "app/PhoneServices.h"
#include "platform/os/ProcessExit.h"

int UISendEmail::handleEvent(int code, MWORD value, MWTComponent* dialog) {
    // Unlike the inherited handling, this path neither closes the dialog nor deletes the command,
    // as the whole process ends here.
    if (code == EVENT_EXIT) {
        plat::exitProcess(0);
        return 1;
    }
    return UISendRoute::handleEvent(code, value, dialog);
}

void UISendEmail::send(plat::WindowHandle window, const String& addresses) {
    PhoneServices().sendRouteEmail(window, addresses, route, from, to);
}
