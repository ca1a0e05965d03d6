// The action behind a phone number in a map marker's text: it takes the number out of a text line, and when run
// asks "Call: " and the number in a message box and dials it on yes.
#pragma once

#include "mbase/String.h"
#include "peloxmc/MarkerAction.h"
#include "peloxmc/UICommand.h"

class MarkerTextActionHandler : public UICommand, public MarkerAction {
public:
    // The owning panel opens the box and dials.
    explicit MarkerTextActionHandler(CommandPanel* panel);
    ~MarkerTextActionHandler() override;

    bool instanceof(int classId) const override;
    // True when text holds a "+" followed by at least two digits; keeps the number ("+" and all digits after it),
    // the first group of digits and the other digits.
    bool accepts(const String& text) override;
    // Asks "Call: " and the number in the box "MYPELOX_ASKUSER".
    void run() override;
    // A new action with the same panel and texts; the caller owns it.
    MarkerTextActionHandler* clone() override;
    // Dials the number.
    virtual void perform();
    // The box's answer: "BTN_YES" dials; any answer closes the box.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

    const String& getNumber() const { return number; }
    const String& getFirstGroup() const { return firstGroup; }
    const String& getRest() const { return rest; }

private:
    String number;
    String firstGroup;
    String rest;
    // The open box, or null.
    MWTComponent* box = nullptr;
};
