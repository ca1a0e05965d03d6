// The receiver of an input panel's location choice.
#include "peloxmc/UIEventForwarder.h"

#include "mbase/Object.h"
#include "mwt/MWTComponent.h"

// Turns a dialog's positive or negative answer into a skin event that target receives with itself
// as the source, and leaves other codes to the base class.
UIEventForwarder::UIEventForwarder(CommandPanel* panel, MWTComponent* t) : UIRequestCommand(panel), target(t) {}

UIEventForwarder::~UIEventForwarder() { withdraw(); }

int UIEventForwarder::handleEvent(int code, MWORD value, MWTComponent* dialog)
{
    if (code != EVENT_POSITIVE && code != EVENT_NEGATIVE)
        return UIRequestCommand::handleEvent(code, value, dialog);
    const int id = code == EVENT_POSITIVE ? EVENT_CHOSEN : EVENT_CANCELLED;
    // value goes along for both codes, so a cancellation also carries what the dialog sent.
    if (target)
        target->handleSkinEvent(id, target, 0, 0, true, reinterpret_cast<Object*>(value), nullptr);
    return 1;
}

int UIEventForwarder::process(int, MWORD, MWORD, MWORD, MWORD) { return state != 9; }
