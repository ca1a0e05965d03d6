// The texts of a message the tracking service sends to the phone.
#include "peloxmc/ServerMessageText.h"

#include "pelox/PeerRecord.h"
#include "peloxmc/TextBreaker.h"

// Prepares a message's text for display in stateless steps that work on copies: reading a named
// field, removing break tags, bounding the length and splitting into lines.
String ServerMessageText::field(const MGeneric* record, const MCHAR* name)
{
    String out;
    PeerRecord::stringNamed(record, name, out);
    return out;
}

String ServerMessageText::shown(const String& text)
{
    if (text.length() == 0)
        return String(PLACEHOLDER);
    return text.substring(0, text.cutLength(MAX_LENGTH));
}

String ServerMessageText::withoutBreaks(const String& text)
{
    const String tag(u"<br/>");
    String out;
    int from = 0;
    for (int at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, from)) {
        out.append(text.substring(from, at));
        // Continues behind the tag, so "a<br/>b" becomes "ab", with no blank put in its place.
        from = at + tag.length();
    }
    out.append(text.substring(from));
    return out;
}

Vector* ServerMessageText::lines(const String& text)
{
    return TextBreaker(LINE_LENGTH, nullptr).splitLines(&text, nullptr);
}
