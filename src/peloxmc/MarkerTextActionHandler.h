// The action behind a phone number in a map marker's text: it takes the number out of a text line, and when run
// asks "Call: " and the number in a message box and dials it on yes.
#pragma once

#include "mbase/String.h"
#include "peloxmc/AskUserAction.h"

class MarkerTextActionHandler : public AskUserAction {
public:
    // The owning panel opens the box and dials.
    explicit MarkerTextActionHandler(CommandPanel* panel);

    // True when text holds a "+" followed by at least two digits; keeps the number ("+" and all digits after it),
    // the first group of digits and the other digits.
    bool accepts(const String& text) override;
    // A new action with the same panel and texts; the caller owns it.
    MarkerTextActionHandler* clone() override;
    // Dials the number through the panel.
    void perform() override;

    const String& getNumber() const { return subject; }
    const String& getFirstGroup() const { return firstGroup; }
    const String& getRest() const { return rest; }

private:
    String firstGroup;
    String rest;
};
