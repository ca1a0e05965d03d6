// Resolves the tags that the map service puts into route and result texts.
#pragma once

#include "mbase/String.h"

class MarkupFormatter {
public:
    // Appends text to out with its tags resolved: a tag whose name starts with "PLX" or "SIGN", closed by such a
    // tag, is replaced by its content; the content of "PLX_LENGTH" ("1.5 km", "850 m") is written again as a
    // distance in the unit system of unitKind. Tags are <NAME>...</NAME> with angleBrackets, else
    // [NAME]...[/NAME]; every other bracket is ordinary text.
    static void format(const String& text, String& out, int unitKind, bool angleBrackets);

private:
    static void appendLength(const String& content, String& out, int unitKind);
};
