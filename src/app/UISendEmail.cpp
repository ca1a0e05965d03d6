// The command behind the e-mail send dialog.
#include "app/UISendEmail.h"

#include "app/PhoneServices.h"
#include "mwt/MWTComponent.h"
#include "mwt/SkinRP.h"
#include "peloxmc/CommandPanel.h"
#include "platform/os/ProcessExit.h"

UISendEmail::UISendEmail(CommandPanel* owner) : UICommand(owner) {}

void UISendEmail::setTexts(String* route, String* from, String* to) {
    first = route ? *route : String();
    second = from ? *from : String();
    third = to ? *to : String();
    delete route;
    delete from;
    delete to;
}

int UISendEmail::handleEvent(int code, MWORD value, MWTComponent* dialog) {
    if (code == EVENT_EXIT) {
        plat::exitProcess(0);
        return 1;
    }
    const MCHAR* typed = reinterpret_cast<const MCHAR*>(value);
    const String addresses = typed ? String(typed) : String();
    // The boxes of the sending belong to the main window, the dialog's root panel.
    const plat::WindowHandle window = dialog && dialog->skinRP ? dialog->skinRP->getWindowHandle() : 0;
    panel->closeDlg(dialog, true);
    if (code == EVENT_POSITIVE)
        PhoneServices().sendRouteEmail(window, addresses, first, second, third);
    delete this;
    return 1;
}
