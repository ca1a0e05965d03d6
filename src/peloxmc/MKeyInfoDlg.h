// The keypad's information page: the About page of the kind its opener names ("0" the plain one), any key closing
// it; pages of other kinds hide both soft keys.
#pragma once

#include "peloxmc/MPenInfoDlg.h"

class MKeyInfoDlg : public MPenInfoDlg {
public:
    bool instanceof(int classId) const override;
    // Both soft keys hidden for a kind other than "0" (none named yet counts as "0"), then the focus.
    void activate() override;
};
