// The command behind a send dialog.
#include "app/UISendRoute.h"

#include "mwt/MWTComponent.h"
#include "mwt/SkinRP.h"
#include "peloxmc/CommandPanel.h"

UISendRoute::UISendRoute(CommandPanel* owner) : UICommand(owner) {}

void UISendRoute::setTexts(String* routeText, String* fromName, String* toName) {
    route = routeText ? *routeText : String();
    from = fromName ? *fromName : String();
    to = toName ? *toName : String();
    delete routeText;
    delete fromName;
    delete toName;
}

int UISendRoute::handleEvent(int code, MWORD value, MWTComponent* dialog) {
    const MCHAR* typed = reinterpret_cast<const MCHAR*>(value);
    const String text = typed ? String(typed) : String();
    // The boxes of the sending belong to the main window, the dialog's root panel.
    const plat::WindowHandle window = dialog && dialog->skinRP ? dialog->skinRP->getWindowHandle() : 0;
    panel->closeDlg(dialog, true);
    if (code == EVENT_POSITIVE)
        send(window, text);
    delete this;
    return 1;
}
