// The info bubble's link into the program's own screens ("ui//", "ui_wait//", "ui_detach//", "ui_overlay//"): it
// recognises such a text and keeps it with its mode; running it does nothing.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"
#include "peloxmc/MarkerAction.h"

class UiLinkAction : public Object, public MarkerAction {
public:
    // The modes of the prefixes.
    enum { MODE_WAIT = 0, MODE_PLAIN = 1, MODE_OVERLAY = 2, MODE_DETACH = 4 };

    UiLinkAction() = default;
    bool instanceof(int classId) const override;
    // True when text holds one of the prefixes, looked for in the order "ui//", "ui_wait//", "ui_detach//",
    // "ui_overlay//"; keeps the text and the first found prefix's mode.
    bool accepts(const String& text) override;
    // Nothing: the program has no screen such a link opens.
    void run() override {}
    UiLinkAction* clone() override;

    const String& getText() const { return text; }
    // The mode of the prefix found; -1 before a text was accepted.
    int getMode() const { return mode; }

private:
    String text;
    int mode = -1;
};
