// The action behind a phone number in a map marker's text.
#include "peloxmc/MarkerTextActionHandler.h"

#include "peloxmc/CommandPanel.h"

namespace {

bool isDigit(MCHAR c) { return c >= u'0' && c <= u'9'; }

} // namespace

MarkerTextActionHandler::MarkerTextActionHandler(CommandPanel* owner) : UICommand(owner) {}

MarkerTextActionHandler::~MarkerTextActionHandler() {
    if (box && panel)
        panel->closeDlg(box, true);
}

bool MarkerTextActionHandler::instanceof(int classId) const {
    return classId == OID_MARKERACTION || UICommand::instanceof(classId);
}

bool MarkerTextActionHandler::accepts(const String& text) {
    number = String();
    firstGroup = String();
    rest = String();
    const int plus = text.indexOf(u'+');
    if (plus < 0)
        return false;
    number.append(u'+');
    bool inGroup = true;
    int digits = 0;
    for (int i = plus + 1; i < text.length(); ++i) {
        const MCHAR c = text.charAt(i);
        if (!isDigit(c)) {
            inGroup = false;
            continue;
        }
        number.append(c);
        (inGroup ? firstGroup : rest).append(c);
        ++digits;
    }
    return digits >= 2;
}

void MarkerTextActionHandler::run() {
    if (!panel || box)
        return;
    const String text = String(u"Call: ") + number;
    box = panel->showMsgBox(this, String(u"MYPELOX_ASKUSER"), &text);
}

MarkerTextActionHandler* MarkerTextActionHandler::clone() {
    MarkerTextActionHandler* copy = new MarkerTextActionHandler(panel);
    copy->number = number;
    copy->firstGroup = firstGroup;
    copy->rest = rest;
    return copy;
}

void MarkerTextActionHandler::perform() {
    if (panel && number.length() > 1)
        panel->placeCall(number);
}

int MarkerTextActionHandler::handleEvent(int, MWORD value, MWTComponent* dialog) {
    const MCHAR* button = reinterpret_cast<const MCHAR*>(value);
    MWTComponent* shown = box ? box : dialog;
    box = nullptr;
    if (shown && panel)
        panel->closeDlg(shown, true);
    if (button && String(button).equals(u"BTN_YES"))
        perform();
    return 1;
}
