// The texts of a message the tracking service sends to the phone.
#include "peloxmc/ServerMessageText.h"

#include "pelox/PeerRecord.h"
#include "peloxmc/TextBreaker.h"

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

Vector* ServerMessageText::lines(const String& text)
{
    return TextBreaker(LINE_LENGTH, nullptr).splitLines(&text, nullptr);
}
