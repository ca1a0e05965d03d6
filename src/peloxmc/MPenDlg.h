// The base of the pen panel's small text dialogs (send, help, terms, About, scrolling text): an MCDialog that input
// panels may tell when they closed it.
#pragma once

#include "peloxmc/MCDialog.h"

constexpr int OID_MPENDLG = 1220;

class MPenDlg : public MCDialog {
public:
    bool instanceof(int classId) const override { return classId == OID_MPENDLG || MCDialog::instanceof(classId); }
    // Told by an input panel after it closed the dialog (flag: the close flag it used); these dialogs keep nothing
    // to settle then, so it does nothing.
    virtual void afterClose(bool) {}
};
