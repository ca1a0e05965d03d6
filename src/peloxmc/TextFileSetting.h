// One text kept in a file of its own in the user folder (the session identifier "peloxmc_sid"): UTF-16LE code units
// followed by one 0 unit, shown in and taken from a text field of a dialog.
#pragma once

#include "mbase/String.h"

class MWTComponent;

class TextFileSetting {
public:
    // Longest text kept: with its 0 unit it stays below the 60 units that a read takes.
    static constexpr int MAX_LENGTH = 58;
    // Bytes read at most.
    static constexpr int MAX_BYTES = 128;

    explicit TextFileSetting(const String& fileName);

    // Empty when the stored text is empty, else "_mobile4" followed by it.
    String clientId();
    // The stored text, trimmed: empty when the file cannot be read or does not hold 1 to 59 units in its first 128
    // bytes; else the units up to the first 0 unit.
    String read();
    // Stores text trimmed and cut to MAX_LENGTH units (never between the two halves of a pair), written whole and
    // readable by the user only; false (logged) when it cannot be written.
    bool write(const String& text);
    // Finds the field, makes the dialog its listener, gives it the stored text and shows it.
    void toField(MWTComponent* dialog, const String& fieldName);
    // Stores the field's text; nothing without the field.
    void fromField(MWTComponent* dialog, const String& fieldName);

private:
    String path();

    String fileName;
};
