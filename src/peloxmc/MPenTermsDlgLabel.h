// The text of the pen terms dialog: a label that knows its dialog; a tap on the terms does nothing more than on any
// label (only the dialog's buttons answer).
#pragma once

#include "mwt/Label.h"

class MPenTermsDlg;

class MPenTermsDlgLabel : public Label {
public:
    // Set by the dialog; not owned.
    MPenTermsDlg* dialog = nullptr;
};
