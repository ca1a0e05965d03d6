// What takes the text a dialog reports through a UIStringCallback: the text and the dialog that reported it.
#pragma once

#include "mbase/String.h"

class MWTComponent;

class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    virtual void receiveText(const String& text, MWTComponent* dialog) = 0;
};
