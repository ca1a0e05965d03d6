// The keypad's information page.
#include "peloxmc/MKeyInfoDlg.h"

#include "peloxmc/MKeyPanel.h"
#include "peloxmc/UISettings.h"

bool MKeyInfoDlg::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MPenInfoDlg::instanceof(classId);
}

void MKeyInfoDlg::activate()
{
    // Before its page is named the dialog shows the plain kind.
    const String& kind = getSuffix();
    if (kind.length() > 0 && !kind.equals(u"0")) {
        if (MKeyPanel* panel = MKeyPanel::holding(this))
            panel->setSoftKeys(MKeyPanel::SOFT_HIDDEN, MKeyPanel::SOFT_HIDDEN);
    }
    MPenInfoDlg::activate();
}
