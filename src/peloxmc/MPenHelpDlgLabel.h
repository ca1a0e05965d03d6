// The help text of the pen help dialog: a label that knows its dialog, so that a tap on the text closes the help.
#pragma once

#include "mwt/Label.h"

class MPenHelpDlg;

class MPenHelpDlgLabel : public Label {
public:
    // A pen press on the text closes its dialog (code 5).
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Set by the dialog; not owned.
    MPenHelpDlg* dialog = nullptr;
};
