// The text of a dialog's input field.
#include "peloxmc/FieldText.h"

#include "mawt/NativeTextField.h"
#include "mwt/AWTPeer.h"
#include "mwt/TextField.h"

// Reads, writes and masks an input field by finding out its real class at run time, the system
// control's peer first, then the drawn field. A null field needs no test of its own, because
// dynamic_cast turns null into null.
String FieldText::of(MWTComponent* field)
{
    if (AWTPeer* peer = dynamic_cast<AWTPeer*>(field))
        return peer->getText();
    if (TextField* drawn = dynamic_cast<TextField*>(field))
        return drawn->getText();
    return String();
}

void FieldText::set(MWTComponent* field, const String& text)
{
    if (AWTPeer* peer = dynamic_cast<AWTPeer*>(field))
        peer->setText(text);
    else if (TextField* drawn = dynamic_cast<TextField*>(field))
        drawn->setText(text);
}

bool FieldText::mask(MWTComponent* field, MCHAR mask)
{
    AWTPeer* peer = dynamic_cast<AWTPeer*>(field);
    // Two conditions: the field is a peer, and the control it holds is a NativeTextField.
    NativeTextField* edit = peer ? dynamic_cast<NativeTextField*>(peer->control) : nullptr;
    if (!edit)
        return false;
    edit->setEchoChar(mask);
    return true;
}
