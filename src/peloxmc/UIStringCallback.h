// The command that hands the text a dialog reports (a message box's pressed button) to a receiver.
#pragma once

#include "peloxmc/UICommand.h"

class TextReceiver;

class UIStringCallback : public UICommand {
public:
    // receiver (may be null) is not owned.
    UIStringCallback(CommandPanel* panel, TextReceiver* receiver);

    // With a receiver: hands it value as a text (empty for none) with the dialog and answers 1; else 0.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    TextReceiver* receiver;
};
