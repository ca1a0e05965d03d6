// The info bubble's link into the program's own screens.
#include "peloxmc/UiLinkAction.h"

// Recognises link texts by prefix and keeps the whole text with its mode, which a clone carries
// along.
bool UiLinkAction::instanceof(int classId) const
{
    return classId == OID_MARKERACTION || Object::instanceof(classId);
}

bool UiLinkAction::accepts(const String& input)
{
    static const struct {
        const MCHAR* prefix;
        int mode;
    } prefixes[] = {
        {u"ui//", MODE_PLAIN}, {u"ui_wait//", MODE_WAIT}, {u"ui_detach//", MODE_DETACH}, {u"ui_overlay//", MODE_OVERLAY}};
    for (const auto& entry : prefixes) {
        // The prefix may stand anywhere in the text. With two of them the table's order decides:
        // "ui_wait//a ui//b" gets MODE_PLAIN. Without a match, the text and mode kept before stay.
        if (input.indexOf(String(entry.prefix)) < 0)
            continue;
        text = input;
        mode = entry.mode;
        return true;
    }
    return false;
}

UiLinkAction* UiLinkAction::clone()
{
    UiLinkAction* copy = new UiLinkAction;
    copy->text = text;
    copy->mode = mode;
    return copy;
}
