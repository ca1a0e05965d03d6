// The texts of a message the tracking service sends to the phone: read from the message record by field name,
// bounded before they are shown (the service's text is outside input and may be of any length), and broken into the
// short lines the message dialogs show.
#pragma once

#include "mbase/String.h"

class MGeneric;
class Vector;

class ServerMessageText {
public:
    // The longest line shown.
    static constexpr int LINE_LENGTH = 20;
    // The most characters of a message shown; the rest is left out.
    static constexpr int MAX_LENGTH = 400;
    // Shown for a message without text.
    static constexpr const MCHAR* PLACEHOLDER = u"##message from server##";

    // The text field name of record; empty when absent or of another type.
    static String field(const MGeneric* record, const MCHAR* name);
    // text, or the placeholder when it is empty; cut to MAX_LENGTH characters (never between the halves of a pair).
    static String shown(const String& text);
    // text with every "<br/>" taken out.
    static String withoutBreaks(const String& text);
    // New vector of new lines of at most LINE_LENGTH characters (the caller deletes both); null for an empty text.
    static Vector* lines(const String& text);
};
