// The pen terms-of-use dialog: the terms in a scroll pane, OK to accept them and "BTN_CANCEL" to leave the program.
#pragma once

#include "peloxmc/MPenHelpDlg.h"

class MPenTermsDlg : public MPenHelpDlg {
public:
    // OK reports code 4 (accepted), "BTN_CANCEL" code 9 (the command ends the program); a tap on the text does
    // nothing.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

protected:
    void adoptLabel() override;
};
