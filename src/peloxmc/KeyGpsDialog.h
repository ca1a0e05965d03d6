// The keypad's plain dialog of the GPS screens: a keypad dialog that shows what its skin holds and does nothing
// beyond what every client dialog does; the keypad factory makes it under its class name.
#pragma once

#include "peloxmc/MCDialog.h"

class KeyGpsDialog : public MCDialog {
public:
    // A keypad dialog (1210), then the client dialog's ids.
    bool instanceof(int classId) const override;
    // Nothing of its own: the panel's opener gives it the focus.
    void onShow() override {}
};
