// The key hint of a menu item: a label showing the item's key combination, by which the menu also answers that
// combination directly.
#pragma once

#include "mwt/Label.h"

class MenuAccelerator : public Label {
public:
    // Modifier bits, as the toolkit's key events carry them.
    enum { SHIFT = 1, CTRL = 2, ALT = 8 };
    // keyCode of a key text of the wrong form: no key matches it.
    static constexpr int NO_KEY = -1;

    MenuAccelerator() = default;
    bool instanceof(int classId) const override;

    // Shows keyText (its width follows the text) and reads the combination from it: the skin's localised names of
    // Ctrl, Alt and Shift, then after the last "-" one character or "F" and one or two digits. Any other form is
    // logged and leaves the hint without key.
    virtual void setAccelerator(const String& keyText);

    // The menu item it belongs to; not owned.
    MWTComponent* item = nullptr;
    int modifiers = 0;
    // A character, or 1007 + n for the function key "Fn".
    int keyCode = NO_KEY;
};
