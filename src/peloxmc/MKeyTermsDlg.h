// The keypad's terms dialog: the skin's terms text in a scroll pane; the left soft key agrees (code 4), the right one
// ends the program (code 9).
#pragma once

#include "peloxmc/MKeyHelpDlg.h"

class MKeyTermsDlg : public MKeyHelpDlg {
public:
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

protected:
    // "MB_IAGREE" and "MB_EXIT".
    void softKeys() override;
};
