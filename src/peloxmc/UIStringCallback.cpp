// The command that hands the text a dialog reports to a receiver.
#include "peloxmc/UIStringCallback.h"

#include "peloxmc/TextReceiver.h"

UIStringCallback::UIStringCallback(CommandPanel* owner, TextReceiver* textReceiver)
    : UICommand(owner), receiver(textReceiver)
{
}

int UIStringCallback::handleEvent(int, MWORD value, MWTComponent* dialog)
{
    if (!receiver)
        return 0;
    const MCHAR* text = reinterpret_cast<const MCHAR*>(value);
    receiver->receiveText(text ? String(text) : String(), dialog);
    return 1;
}
