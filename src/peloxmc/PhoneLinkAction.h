// The info bubble's phone link: a "+" with digits after it; run asks "Call: " and the number, and on yes the phone
// dials it.
#pragma once

#include "peloxmc/AskUserAction.h"

class PhoneLinkAction : public AskUserAction {
public:
    static constexpr int OID_PHONELINKACTION = 100102;

    // The owning panel opens the box.
    explicit PhoneLinkAction(CommandPanel* panel) : AskUserAction(panel, u"Call: ") {}

    bool instanceof(int classId) const override;
    // True when a "+" is followed by a number with at least one digit; keeps it cleaned to its digits, "+", "p",
    // "w" and ",". The number runs from the "+" over digits, blanks, the dial marks "p", "w" and "," and the
    // separators "-", "/", ".", "(" and ")", up to any other character.
    bool accepts(const String& text) override;
    PhoneLinkAction* clone() override;
    // Dials the number through CEPlatform::makePhoneCall.
    void perform() override;

    const String& getNumber() const { return subject; }
};
