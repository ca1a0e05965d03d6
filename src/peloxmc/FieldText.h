// The text of a dialog's input field, whether the skin declares it as a drawn text field or as the system's edit
// control.
#pragma once

#include "mbase/String.h"

class MWTComponent;

class FieldText {
public:
    // The field's text; empty for null or a widget that is no input field.
    static String of(MWTComponent* field);
    // Nothing for null or a widget that is no input field.
    static void set(MWTComponent* field, const String& text);
    // Makes the field show every character as mask; false (nothing changed) when it cannot: only the system's edit
    // control hides its text.
    static bool mask(MWTComponent* field, MCHAR mask);
};
