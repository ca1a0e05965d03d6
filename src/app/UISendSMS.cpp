// The command behind the send dialog.
#include "app/UISendSMS.h"

#include "app/PhoneServices.h"
#include "mwt/MWTComponent.h"
#include "mwt/SkinRP.h"
#include "peloxmc/CommandPanel.h"

UISendSMS::UISendSMS(CommandPanel* owner) : UICommand(owner) {}

void UISendSMS::setTexts(String* route, String* from, String* to) {
    first = route ? *route : String();
    second = from ? *from : String();
    third = to ? *to : String();
    delete route;
    delete from;
    delete to;
}

int UISendSMS::handleEvent(int code, MWORD value, MWTComponent* dialog) {
    const MCHAR* typed = reinterpret_cast<const MCHAR*>(value);
    const String number = typed ? String(typed) : String();
    // The boxes of the sending belong to the main window, the dialog's root panel.
    const plat::WindowHandle window = dialog && dialog->skinRP ? dialog->skinRP->getWindowHandle() : 0;
    panel->closeDlg(dialog, true);
    if (code == EVENT_POSITIVE)
        PhoneServices().sendRouteSms(window, number, first, second, third);
    delete this;
    return 1;
}
