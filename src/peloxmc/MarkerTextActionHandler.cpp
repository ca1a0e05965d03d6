// The action behind a phone number in a map marker's text.
#include "peloxmc/MarkerTextActionHandler.h"

#include "peloxmc/CommandPanel.h"

namespace {

bool isDigit(MCHAR c) { return c >= u'0' && c <= u'9'; }

} // namespace

MarkerTextActionHandler::MarkerTextActionHandler(CommandPanel* owner) : AskUserAction(owner, u"Call: ") {}

// Starts by clearing what an earlier text left, since one object is tried on many lines. "Tel +49
// (30) 1234" gives subject "+49301234", firstGroup "49" and rest "301234": the first non-digit
// after the plus ends the first group for good, but the scan goes on to the end of the text.
bool MarkerTextActionHandler::accepts(const String& text) {
    subject = String();
    firstGroup = String();
    rest = String();
    const int plus = text.indexOf(u'+');
    if (plus < 0)
        return false;
    subject.append(u'+');
    bool inGroup = true;
    int digits = 0;
    for (int i = plus + 1; i < text.length(); ++i) {
        const MCHAR c = text.charAt(i);
        if (!isDigit(c)) {
            inGroup = false;
            continue;
        }
        subject.append(c);
        (inGroup ? firstGroup : rest).append(c);
        ++digits;
    }
    return digits >= 2;
}

MarkerTextActionHandler* MarkerTextActionHandler::clone() {
    MarkerTextActionHandler* copy = new MarkerTextActionHandler(panel);
    copy->subject = subject;
    copy->firstGroup = firstGroup;
    copy->rest = rest;
    return copy;
}

void MarkerTextActionHandler::perform() {
    // A subject of length 1 is the bare "+" that accepts leaves behind when no digit follows it.
    if (panel && subject.length() > 1)
        panel->placeCall(subject);
}
