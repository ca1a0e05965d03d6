// The info bubble's phone link.
#include "peloxmc/PhoneLinkAction.h"

#include "peloxmc/CEPlatform.h"

namespace {

// Characters a written phone number may hold after its "+".
bool inNumber(MCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return true;
    switch (c) {
    case u' ':
    case u'p':
    case u'P':
    case u'w':
    case u'W':
    case u',':
    case u'-':
    case u'/':
    case u'.':
    case u'(':
    case u')':
        return true;
    default:
        return false;
    }
}

} // namespace

bool PhoneLinkAction::instanceof(int classId) const
{
    return classId == OID_PHONELINKACTION || AskUserAction::instanceof(classId);
}

bool PhoneLinkAction::accepts(const String& text)
{
    subject = String();
    const int plus = text.indexOf(u'+');
    if (plus < 0)
        return false;
    int end = plus + 1;
    while (end < text.length() && inNumber(text.charAt(end)))
        ++end;
    const String number = CEPlatform::cleanPhoneNumber(text.substring(plus, end));
    // The cleaning keeps the "+"; without a digit after it there is no number.
    if (number.length() == 0)
        return false;
    subject = number;
    return true;
}

PhoneLinkAction* PhoneLinkAction::clone()
{
    PhoneLinkAction* copy = new PhoneLinkAction(panel);
    copy->subject = subject;
    return copy;
}

void PhoneLinkAction::perform() { CEPlatform::makePhoneCall(subject); }
